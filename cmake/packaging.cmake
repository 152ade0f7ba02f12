# Packages of the installed files: a Debian package on Linux, a ZIP archive on Windows.
set(CPACK_PACKAGE_NAME product)
set(CPACK_PACKAGE_VENDOR "product developers")
set(CPACK_PACKAGE_CONTACT "product developers <product@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console program that multiplies two real numbers")
set(CPACK_STRIP_FILES ON)
# Installing and packing take the program as built, without building the tests and tools first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The run-time libraries the program links become the package's dependencies.
  find_program(PRODUCT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(PRODUCT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
