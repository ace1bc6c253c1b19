# A toolchain that links the MSVC way, for the outside host: clang for
# i686-pc-windows-msvc with lld-link, and no C runtime or system libraries of its
# own (the host is an object with its own entry point, and brings the import
# libraries it needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
# No C runtime to link a test program with: the compiler checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:ProbeEntry@0 -Wl,/safeseh:no")
