/*
 * Sums up the process's resource use so that two snapshots can be compared. TakeResourceFigures
 * gathers four counts one after another, and FormatFigures turns them into one line. The heap
 * total comes from walking each heap the system lists.
 */
#include "support/resources.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "support/gdi.h"

namespace farimg_test {
namespace {

std::size_t BusyBytes(HANDLE heap) {
    std::size_t bytes = 0;
    PROCESS_HEAP_ENTRY entry{};
    // The lock keeps other threads from changing the heap during the walk; a heap that can't be
    // locked counts as 0 bytes.
    if (!HeapLock(heap)) return 0;
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heap);
    return bytes;
}

}  // namespace

std::size_t KernelHandlesInUse() {
    DWORD reported = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &reported) && reported) return reported;
    // Handle values are multiples of 4; the first 16384 of them cover far more
    // handles than a test process ever holds.
    std::size_t count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        // The call fails for a value that is no open handle, so each success is one handle.
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

std::size_t HeapBytesInUse() {
    std::vector<HANDLE> heaps(16);
    for (;;) {
        DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
        if (n <= heaps.size()) {
            heaps.resize(n);
            break;
        }
        // The array was too small: n is the number needed, and the loop asks again in case more
        // heaps have appeared since.
        heaps.resize(n);
    }
    std::size_t bytes = 0;
    for (HANDLE heap : heaps) bytes += BusyBytes(heap);
    return bytes;
}

ResourceFigures TakeResourceFigures() {
    ResourceFigures f;
    f.gdiObjects = GdiObjectsInUse();
    f.kernelHandles = KernelHandlesInUse();
    f.globalBytes = GlobalBytesInUse();
    f.heapBytes = HeapBytesInUse();
    return f;
}

std::string FormatFigures(const ResourceFigures& f) {
    char line[160];
    std::snprintf(line, sizeof line, "gdi %u, handles %u, global %u bytes, heaps %u bytes",
                  static_cast<unsigned>(f.gdiObjects), static_cast<unsigned>(f.kernelHandles),
                  static_cast<unsigned>(f.globalBytes), static_cast<unsigned>(f.heapBytes));
    return line;
}

}  // namespace farimg_test
