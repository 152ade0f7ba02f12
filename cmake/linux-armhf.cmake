# Cross build for Linux on 32-bit ARM (ARMv7, hard float) with Debian's g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PRODUCT_CROSS_TRIPLET arm-linux-gnueabihf)
set(PRODUCT_CROSS_PACKAGE g++-arm-linux-gnueabihf)
set(PRODUCT_CROSS_EMULATOR qemu-arm-static)
set(PRODUCT_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
