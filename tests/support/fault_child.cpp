// A program that ends in the unhandled exception its argument names, for the
// tests that a crash in a session ends the process at once with the exception's
// code rather than waiting for a debugger. It prints "fault NAME" first, so a
// test knows it got as far as the fault; an unknown name ends it with 2.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The code of the software exception the "raise" case raises (customer bit set).
constexpr DWORD kRaisedCode = 0xE0464149;

volatile int zero = 0;
volatile bool deeper = true;
// An address in the first page, which is never mapped.
volatile ULONG_PTR nearNull = 16;

void WriteNearNull() { *reinterpret_cast<volatile int*>(nearNull) = 1; }

int DivideByZero() { return 7 / zero; }

// Each call keeps a page of its own on the stack until the stack runs out.
__attribute__((noinline)) int Recurse(volatile char* previous) {
    volatile char page[4096];
    page[0] = previous ? previous[0] : 1;
    return (deeper ? Recurse(page) : 0) + page[0];
}

DWORD WINAPI FaultingThread(LPVOID) {
    WriteNearNull();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const char* name = argv[1];
    std::printf("fault %s\n", name);
    std::fflush(stdout);
    if (std::strcmp(name, "write") == 0) {
        WriteNearNull();
    } else if (std::strcmp(name, "divide") == 0) {
        return DivideByZero();
    } else if (std::strcmp(name, "stack") == 0) {
        return Recurse(nullptr);
    } else if (std::strcmp(name, "raise") == 0) {
        RaiseException(kRaisedCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (std::strcmp(name, "thread") == 0) {
        // A fault on another thread than the first ends the whole process too.
        HANDLE thread = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
        if (thread) WaitForSingleObject(thread, INFINITE);
    }
    return 2;
}
