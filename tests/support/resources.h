// What the process holds of the system's resources, for tests that run an export
// many times and check that nothing accumulates: GDI objects, kernel handles and
// the bytes in use in every heap of the process.
#pragma once

#include <cstddef>
#include <string>

namespace farimg_test {

// Kernel handles (files, events, keys, mappings...) the process holds.
// Wine 8: GetProcessHandleCount succeeds but always reports 0, so the handles
// are counted by asking the system about every handle value in turn.
std::size_t KernelHandlesInUse();

// Bytes in use in all heaps of the process (the process heap, where global and
// local memory live, and the run-time's heap, where malloc and new allocate).
std::size_t HeapBytesInUse();

struct ResourceFigures {
    std::size_t gdiObjects = 0;
    std::size_t kernelHandles = 0;
    std::size_t globalBytes = 0;  // process heap
    std::size_t heapBytes = 0;    // every heap, the process heap included
};

ResourceFigures TakeResourceFigures();

// One line: "gdi 123, handles 12, global 4567 bytes, heaps 8901 bytes".
std::string FormatFigures(const ResourceFigures& figures);

}  // namespace farimg_test
