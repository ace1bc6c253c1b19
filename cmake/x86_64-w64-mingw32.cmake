# Cross build for 64-bit Windows (x86-64) with Debian's mingw-w64, from the same
# sources as the i686 build (cmake/i686-w64-mingw32.cmake), into a build folder
# of its own. The posix-thread variants, for the same reason as there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(FARIMG_WINE_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
