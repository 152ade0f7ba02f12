# Cross build for Linux on 64-bit PowerPC, little-endian with Debian's g++-powerpc64le-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(PRODUCT_CROSS_TRIPLET powerpc64le-linux-gnu)
set(PRODUCT_CROSS_PACKAGE g++-powerpc64le-linux-gnu)
set(PRODUCT_CROSS_EMULATOR qemu-ppc64le-static)
set(PRODUCT_DEBIAN_ARCHITECTURE ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
