# Cross build for 64-bit Windows (x86-64) with Debian's mingw-w64, from the same
# sources as the i686 build, into a build folder of its own.
set(FARIMG_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
