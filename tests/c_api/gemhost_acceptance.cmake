# The GEM host demo program as the acceptance test of the whole library: the same C program,
# using only corvane.h, against the repository's scripted equipment (always) and against the
# third-party equipment in ../shared/peers (skipped, with a line saying why, where it is absent).
# Callbacks arrive on the library's threads, so both also run under ThreadSanitizer.
set(gemhost_driver ${PROJECT_SOURCE_DIR}/tools/gemhost_demo/run_with_equipment.sh)
add_test(NAME c_gemhost_console
  COMMAND bash ${gemhost_driver} $<TARGET_FILE:corvane_gemhost_demo> --console $<TARGET_FILE:corvane-secs>)
add_test(NAME c_gemhost_third_party
  COMMAND bash ${gemhost_driver} $<TARGET_FILE:corvane_gemhost_demo>
          --third-party ${PROJECT_SOURCE_DIR}/../shared/peers/secsgem-equipment)
set_tests_properties(c_gemhost_console c_gemhost_third_party PROPERTIES
  ENVIRONMENT "TMPDIR=${CMAKE_CURRENT_BINARY_DIR}/scenarios" TIMEOUT 400 LABELS concurrency)
set_tests_properties(c_gemhost_third_party PROPERTIES SKIP_RETURN_CODE 77)
set_property(GLOBAL APPEND PROPERTY CORVANE_CONCURRENCY_TESTS corvane_gemhost_demo corvane-secs)
