# A toolchain that links the MSVC way, for the outside host: clang for
# i686-pc-windows-msvc (or x86_64-pc-windows-msvc with
# -DFARIMG_PROBE_ARCH=x86_64) with lld-link, and no C runtime or system
# libraries of its own (the host is an object with its own entry point, and
# brings the import libraries it needs).
set(CMAKE_SYSTEM_NAME Windows)
# The compiler checks configure projects of their own, which see this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FARIMG_PROBE_ARCH)
if(FARIMG_PROBE_ARCH STREQUAL "x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
    set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
    # One calling convention: the entry point is undecorated.
    set(farimg_probe_entry "-Wl,/entry:ProbeEntry")
else()
    set(CMAKE_SYSTEM_PROCESSOR X86)
    set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
    # __stdcall decorated; GCC's object carries no SEH table.
    set(farimg_probe_entry "-Wl,/entry:ProbeEntry@0 -Wl,/safeseh:no")
endif()
set(CMAKE_C_COMPILER clang)
# No C runtime to link a test program with: the compiler checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib ${farimg_probe_entry}")
