# Cross build for Linux on 64-bit ARM (aarch64) with Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PRODUCT_CROSS_TRIPLET aarch64-linux-gnu)
set(PRODUCT_CROSS_PACKAGE g++-aarch64-linux-gnu)
set(PRODUCT_CROSS_EMULATOR qemu-aarch64-static)
set(PRODUCT_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
