// The guarded mode of the test run (FARIMG_GUARDED=1, set up by the loader of
// farimg.dll): every block the library allocates ends against an inaccessible
// page, freed blocks stay inaccessible a while and new memory holds a poison
// pattern. A fault prints where it happened and ends the process with
// kGuardFaultExit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace farimg_test {

// Exit status of a process the guard ended.
constexpr DWORD kGuardFaultExit = 0x47;

// Whether this process runs in guarded mode (FARIMG_GUARDED=1 in its environment).
bool GuardedMode();

// Patches the memory imports of `module` and of the executable and installs the
// fault reporter (once per process; the executable is patched once). False if
// a slot could not be written.
bool InstallGuard(HMODULE module);

// The fault reporter alone (InstallGuard installs it too).
void InstallFaultReporter();

// The poison of new memory: byte i of a block is kPoison[i % 4].
constexpr std::uint8_t kPoison[4] = {0xE7, 0x5A, 0x1D, 0xC3};
// Whether `bytes` hold a run of 16 bytes of the poison pattern (in any phase):
// process memory the library never wrote.
bool HoldsPoison(const std::uint8_t* bytes, std::size_t count);

// Whether `p` points at a byte of a live guarded block.
bool IsGuardedBlock(const void* p);
// Whether `h` is a movable handle of the guarded allocator.
bool IsGuardedHandle(HGLOBAL h);

// The replacements the patched slots point at, also called directly by the
// tests and by the test's own placement of caller buffers.
namespace guarded {
void* __cdecl Malloc(std::size_t n);
void* __cdecl Calloc(std::size_t count, std::size_t size);
void* __cdecl Realloc(void* p, std::size_t n);
void __cdecl Free(void* p);
std::size_t __cdecl Msize(void* p);
// Copies of a string (the terminator included) in a block of Malloc's.
char* __cdecl Strdup(const char* s);
wchar_t* __cdecl Wcsdup(const wchar_t* s);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T n);
LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID p);
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID p);
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T n);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T n, UINT flags);
HGLOBAL WINAPI GlobalFree(HGLOBAL h);
LPVOID WINAPI GlobalLock(HGLOBAL h);
BOOL WINAPI GlobalUnlock(HGLOBAL h);
SIZE_T WINAPI GlobalSize(HGLOBAL h);
HGLOBAL WINAPI GlobalHandle(LPCVOID p);
UINT WINAPI GlobalFlags(HGLOBAL h);
}  // namespace guarded

// A caller's buffer of `size` bytes placed as the guarded mode places blocks (its
// last byte against an inaccessible page), poisoned; released when it goes.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    std::uint8_t* Get() const { return data_; }

private:
    std::uint8_t* data_;
};

}  // namespace farimg_test
