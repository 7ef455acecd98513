# What `cmake --install` puts beside the library for the programs built on it: corvane.pc for
# pkg-config and the CMake package for find_package(Corvane), and a Debian package through CPack.
include(CMakePackageConfigHelpers)

set(corvane_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Corvane)
install(EXPORT CorvaneTargets NAMESPACE Corvane:: DESTINATION ${corvane_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CorvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CorvaneConfig.cmake INSTALL_DESTINATION ${corvane_cmake_dir})
# The interface is the 57 functions of the header; a later minor version keeps them.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CorvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CorvaneConfig.cmake ${PROJECT_BINARY_DIR}/CorvaneConfigVersion.cmake
  DESTINATION ${corvane_cmake_dir} COMPONENT development)

# Written at install time, so that `cmake --install --prefix DIR` names DIR.
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/corvane.pc.in\" \"${PROJECT_BINARY_DIR}/install/corvane.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/install/corvane.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
" COMPONENT development)

# `cpack` in a release build tree makes the Debian package of all of the above.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GEM host library for semiconductor equipment (SECS-II over HSMS), with a C interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvane developers")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The library's own dependencies (log4cxx and the C++ runtime) come from what it links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
