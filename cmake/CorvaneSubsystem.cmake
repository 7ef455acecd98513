# corvane_subsystem(NAME [OBJECT] SOURCES ... DEPENDS ...)
# Makes the library corvane_NAME of one subsystem directory. Subsystems are linked into
# libcorvane.so, so each is position independent and hidden by default. OBJECT is for the
# front-end directories that define exported C functions: their objects go into the shared
# library whole, whether or not anything inside the library calls them.
function(corvane_subsystem name)
  cmake_parse_arguments(ARG "OBJECT" "" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_OBJECT)
    add_library(corvane_${name} OBJECT ${ARG_SOURCES})
  else()
    add_library(corvane_${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(corvane_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(corvane_${name} PUBLIC CORVANE_BUILDING)
  target_link_libraries(corvane_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# corvane_gtest(NAME SOURCES ... DEPENDS ... [LABELS ...] [ENVIRONMENT ...])
# One GoogleTest program whose tests CTest runs one by one, each in a process of its own. The
# label "concurrency" marks the programs the tsan preset builds and runs under ThreadSanitizer.
function(corvane_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
  if("concurrency" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY CORVANE_CONCURRENCY_TESTS ${name})
  endif()
endfunction()
