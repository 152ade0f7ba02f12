# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686), linked statically
# so that product.exe needs no DLL beyond the system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PRODUCT_MINGW_PREFIX i686-w64-mingw32)
find_program(PRODUCT_MINGW_CXX ${PRODUCT_MINGW_PREFIX}-g++)
if(NOT PRODUCT_MINGW_CXX)
  message(FATAL_ERROR "${PRODUCT_MINGW_PREFIX}-g++ not found: install the Debian package "
                      "g++-mingw-w64-i686.")
endif()
set(CMAKE_CXX_COMPILER ${PRODUCT_MINGW_CXX})
set(CMAKE_RC_COMPILER ${PRODUCT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRODUCT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
