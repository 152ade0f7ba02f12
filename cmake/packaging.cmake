# Packages of the installed files: a Debian package on Linux, a ZIP archive on Windows.
set(PRODUCT_MAINTAINER "product developers <product@example.invalid>"
    CACHE STRING "The package's maintainer, as: name <address>")
set(CPACK_PACKAGE_NAME product)
set(CPACK_PACKAGE_VENDOR "product developers")
set(CPACK_PACKAGE_CONTACT "${PRODUCT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console program that multiplies two real numbers")
set(CPACK_PACKAGE_DESCRIPTION
    "product clears the console window, asks for two real numbers, multiplies them
in the 80-bit extended format of the x87 unit and shows the product with four
decimal places. It carries its own runtime: buffered text streams, exact number
text, a console device that edits typed lines, and numbered run-time errors
that end the program with their exit codes.")
set(CPACK_STRIP_FILES ON)
# Installing and packing take the program as built, without building the tests and tools first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Every timestamp in a package is the last commit's time unless SOURCE_DATE_EPOCH says otherwise.
find_package(Git QUIET)
set(CPACK_PRODUCT_GIT "${GIT_EXECUTABLE}")
set(CPACK_PRODUCT_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/package_time.cmake")

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The Debian revision is the changelog's; its top entry must be for this version.
  file(STRINGS doc/debian/changelog top_entry LIMIT_COUNT 1)
  if(NOT top_entry MATCHES "^product \\(([^-]+)-([0-9]+)\\) "
     OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "doc/debian/changelog begins '${top_entry}': "
                        "it needs an entry for version ${PROJECT_VERSION}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
  # The package is for the build's processor: a cross build's toolchain file names its
  # architecture, otherwise it is the build machine's.
  if(PRODUCT_DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PRODUCT_DEBIAN_ARCHITECTURE})
  else()
    find_program(PRODUCT_DPKG dpkg REQUIRED)
    execute_process(COMMAND ${PRODUCT_DPKG} --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # Everything that installs, and the package's own files besides (doc/CMakeLists.txt).
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                   "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
  # The run-time libraries the program links become the package's dependencies.
  find_program(PRODUCT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(PRODUCT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
