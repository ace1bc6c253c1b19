// Calls a function the way a __stdcall caller does and measures what the callee
// did to the stack, so a test can tell that an export really pops its arguments.
#pragma once

#include <cstdint>

extern "C" {
// Pushes `count` 32-bit `args` (right to left), calls `fn`, stores EAX in *result
// and returns the number of bytes the callee removed from the stack: 4 * count for
// a __stdcall function, 0 for a __cdecl one. The stack is restored either way.
std::uint32_t StdcallProbe(const void* fn, const std::uint32_t* args, std::uint32_t count,
                           std::uint32_t* result);
}
