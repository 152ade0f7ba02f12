# Cross build for Linux on 32-bit x86 (i386) with Debian's g++-i686-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PRODUCT_CROSS_TRIPLET i686-linux-gnu)
set(PRODUCT_CROSS_PACKAGE g++-i686-linux-gnu)
# An x86-64 host runs these programs itself: qemu-i386 does not raise the x87's unmasked
# exceptions, which the tests need.
set(PRODUCT_DEBIAN_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
