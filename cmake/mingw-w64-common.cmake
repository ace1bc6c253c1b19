# What both cross toolchain files share: Debian's mingw-w64 for the processor
# `FARIMG_MINGW_PROCESSOR` (i686 or x86_64), set by the file that includes this.
# The posix-thread variants are used: the win32 thread model has no std::mutex,
# which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${FARIMG_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER   ${FARIMG_MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${FARIMG_MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  ${FARIMG_MINGW_PROCESSOR}-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FARIMG_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(FARIMG_WINE_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
