# Cross build for Linux on IBM Z (s390x, big-endian) with Debian's g++-s390x-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PRODUCT_CROSS_TRIPLET s390x-linux-gnu)
set(PRODUCT_CROSS_PACKAGE g++-s390x-linux-gnu)
set(PRODUCT_CROSS_EMULATOR qemu-s390x-static)
set(PRODUCT_DEBIAN_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
