# The common part of the Linux cross builds (linux-*.cmake name the processor): Debian's cross
# compiler for the triplet, its own C library, every program linked statically, and the tests
# run under qemu-user where the host cannot run the programs itself.
set(CMAKE_SYSTEM_NAME Linux)

find_program(PRODUCT_CROSS_CXX ${PRODUCT_CROSS_TRIPLET}-g++)
if(NOT PRODUCT_CROSS_CXX)
  message(FATAL_ERROR "${PRODUCT_CROSS_TRIPLET}-g++ not found: install the Debian package "
                      "${PRODUCT_CROSS_PACKAGE} (tools/setup.sh does).")
endif()
set(CMAKE_CXX_COMPILER ${PRODUCT_CROSS_CXX})

set(CMAKE_FIND_ROOT_PATH /usr/${PRODUCT_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No dynamic loader of the processor is needed to run anything built here.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(PRODUCT_CROSS_EMULATOR)
  find_program(PRODUCT_QEMU ${PRODUCT_CROSS_EMULATOR})
  if(NOT PRODUCT_QEMU)
    message(FATAL_ERROR "${PRODUCT_CROSS_EMULATOR} not found: install the Debian package "
                        "qemu-user-static (tools/setup.sh does).")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRODUCT_QEMU})
endif()
