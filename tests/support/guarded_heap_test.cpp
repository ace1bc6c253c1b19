// The guarded heap of the guarded test run: blocks end against an inaccessible
// page, the global-memory functions answer as the system's do, handles it did
// not make go to the system, and a stray access ends the process loudly.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "support/process.h"
#include "support/files.h"
#include "support/guarded_heap.h"
#include "support/library.h"

namespace {

using namespace farimg_test;

// Whether the byte at `p` can be read (its page is committed and accessible).
bool Readable(const void* p) {
    // VirtualQuery reports on the page without touching it, so a test can ask about an
    // inaccessible or freed address without raising the very fault it checks for.
    MEMORY_BASIC_INFORMATION info;
    if (!VirtualQuery(p, &info, sizeof info)) return false;
    // The state is tested first because a reserved or free page has no meaningful protection. The
    // protection is tested by mask, since PAGE_GUARD is a modifier added to another value.
    return info.State == MEM_COMMIT && !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
}

// An empty range counts as zero.
bool AllZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// One way to get and give back a block. `alloc` yields the address of the bytes, not a handle, so
// the same address checks fit each row; `zeroed` picks between the zero check and the poison
// check.
struct PlacementCase {
    const char* what;
    void* (*alloc)(std::size_t n);
    void (*release)(void* p);
    bool zeroed;
};

// The movable row locks its new handle to reach the bytes and finds the handle again from the
// pointer, so that block is still locked when it is freed.
const PlacementCase kPlacements[] = {
    {"malloc", [](std::size_t n) { return guarded::Malloc(n); }, [](void* p) { guarded::Free(p); }, false},
    {"calloc", [](std::size_t n) { return guarded::Calloc(n, 1); }, [](void* p) { guarded::Free(p); }, true},
    {"HeapAlloc", [](std::size_t n) { return guarded::HeapAlloc(GetProcessHeap(), 0, n); },
     [](void* p) { guarded::HeapFree(GetProcessHeap(), 0, p); }, false},
    {"HeapAlloc zeroed", [](std::size_t n) { return guarded::HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n); },
     [](void* p) { guarded::HeapFree(GetProcessHeap(), 0, p); }, true},
    {"GlobalAlloc fixed", [](std::size_t n) { return static_cast<void*>(guarded::GlobalAlloc(GMEM_FIXED, n)); },
     [](void* p) { guarded::GlobalFree(p); }, false},
    {"GlobalAlloc zeroed", [](std::size_t n) { return static_cast<void*>(guarded::GlobalAlloc(GPTR, n)); },
     [](void* p) { guarded::GlobalFree(p); }, true},
    {"GlobalAlloc movable",
     [](std::size_t n) { return guarded::GlobalLock(guarded::GlobalAlloc(GMEM_MOVEABLE, n)); },
     [](void* p) { guarded::GlobalFree(guarded::GlobalHandle(p)); }, false},
};

TEST(GuardedHeap, BlocksEndAgainstAnInaccessiblePageAndHoldPoisonOrZeros) {
    for (const PlacementCase& c : kPlacements) {
        // The sizes sit around the 16-byte poison run and the 4096-byte page, and 70000 spans 18
        // pages. A 7-byte block must start 7 bytes before a page boundary, so these blocks end
        // exactly at the boundary rather than being aligned at their start.
        for (std::size_t n : {1u, 7u, 16u, 4095u, 4096u, 4097u, 70000u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(n) + " bytes");
            auto* p = static_cast<std::uint8_t*>(c.alloc(n));
            ASSERT_NE(nullptr, p);
            EXPECT_TRUE(IsGuardedBlock(p));
            EXPECT_TRUE(Readable(p));
            EXPECT_TRUE(Readable(p + n - 1));
            EXPECT_FALSE(Readable(p + n)) << "the byte after the block";
            if (c.zeroed) {
                EXPECT_TRUE(AllZero(p, n));
            } else {
                // HoldsPoison needs a run of 16 bytes, so blocks of 1 and 7 bytes must give false
                // although they are poisoned, and 16 bytes is the shortest that gives true.
                EXPECT_EQ(n >= 16, HoldsPoison(p, n));
            }
            c.release(p);
            // The stale address is only queried here, never read. The check relies on the freed
            // pages not being handed out again at once.
            EXPECT_FALSE(Readable(p)) << "a freed block stays inaccessible";
            EXPECT_FALSE(IsGuardedBlock(p));
        }
    }
}

TEST(GuardedHeap, StringCopiesAreGuardedBlocksFreedByFree) {
    const char* text = "a string the library copies";
    char* copy = guarded::Strdup(text);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(IsGuardedBlock(copy));
    EXPECT_STREQ(text, copy);
    // The text has 27 characters, so the block must be exactly 28 bytes; a rounded-up size would
    // leave slack that the next check would find readable.
    EXPECT_EQ(std::strlen(text) + 1, guarded::Msize(copy));
    EXPECT_FALSE(Readable(copy + std::strlen(text) + 1)) << "the byte after the terminator";
    guarded::Free(copy);
    EXPECT_FALSE(Readable(copy));

    const wchar_t* wide = L"wide";
    wchar_t* wcopy = guarded::Wcsdup(wide);
    ASSERT_NE(nullptr, wcopy);
    EXPECT_TRUE(IsGuardedBlock(wcopy));
    EXPECT_EQ(0, std::wcscmp(wide, wcopy));
    // The size is in bytes, not characters: four letters and the terminator, 10 bytes with the
    // 2-byte wchar_t of Windows.
    EXPECT_EQ(5 * sizeof(wchar_t), guarded::Msize(wcopy));
    EXPECT_FALSE(Readable(wcopy + 5));
    guarded::Free(wcopy);

    // A null string gives null back instead of a fault.
    EXPECT_EQ(nullptr, guarded::Strdup(nullptr));
}

// Each block starts in Malloc, is resized by one of three API families and ends in Free, so the
// families must share one allocator and accept each other's pointers.
TEST(GuardedHeap, ReallocationKeepsTheContents) {
    struct Case {
        const char* what;
        void* (*resize)(void* p, std::size_t n);
    };
    const Case kCases[] = {
        {"realloc", [](void* p, std::size_t n) { return guarded::Realloc(p, n); }},
        {"HeapReAlloc", [](void* p, std::size_t n) { return guarded::HeapReAlloc(GetProcessHeap(), 0, p, n); }},
        {"GlobalReAlloc movable", [](void* p, std::size_t n) {
             // A fixed global block is its own handle, so the plain pointer can be passed as one.
             // GMEM_MOVEABLE here permits the block to change address.
             return static_cast<void*>(guarded::GlobalReAlloc(p, n, GMEM_MOVEABLE));
         }},
    };
    for (const Case& c : kCases) {
        // One shrink, one unchanged size and one growth beyond a page, all from 100 bytes.
        for (std::size_t to : {10u, 100u, 9000u}) {
            SCOPED_TRACE(std::string(c.what) + " to " + std::to_string(to));
            auto* p = static_cast<std::uint8_t*>(guarded::Malloc(100));
            // Multiplying by 7 modulo 256 gives 100 different values (37 * 7 = 259 is stored as
            // 3), so bytes copied from a wrong offset would not match.
            for (int i = 0; i < 100; ++i) p[i] = static_cast<std::uint8_t>(i * 7);
            auto* q = static_cast<std::uint8_t*>(c.resize(p, to));
            ASSERT_NE(nullptr, q);
            EXPECT_EQ(to, guarded::Msize(q));
            // Only the smaller of the old and new sizes is preserved: 10 bytes for the shrink, 100
            // for the others.
            for (std::size_t i = 0; i < (to < 100 ? to : 100); ++i) ASSERT_EQ(static_cast<std::uint8_t>(i * 7), q[i]);
            EXPECT_FALSE(Readable(q + to));
            if (to > 100) {
                EXPECT_TRUE(HoldsPoison(q + 100, to - 100)) << "the growth is new memory";
            }
            guarded::Free(q);
        }
    }
    // HEAP_ZERO_MEMORY zeroes what a reallocation adds.
    auto* p = static_cast<std::uint8_t*>(guarded::HeapAlloc(GetProcessHeap(), 0, 8));
    std::memset(p, 0x11, 8);
    // Growing from 8 to 5000 bytes makes q[7] the last old byte, which must survive, and q[8] the
    // first added one, which must be zero.
    auto* q = static_cast<std::uint8_t*>(guarded::HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p, 5000));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0x11, q[7]);
    EXPECT_TRUE(AllZero(q + 8, 5000 - 8));
    EXPECT_EQ(5000u, guarded::HeapSize(GetProcessHeap(), 0, q));
    EXPECT_TRUE(guarded::HeapFree(GetProcessHeap(), 0, q));
}

// What a program sees of a global block through the global-memory functions.
struct GlobalTrace {
    // The trace holds sizes, flags and relations such as "the pointer is the handle", not
    // addresses, because two heaps give different addresses for equal behaviour.
    SIZE_T size = 0;
    bool lockGivesMemory = false;
    bool pointerIsHandle = false;
    bool handleOfPointer = false;
    // The low byte of GlobalFlags is the lock count, so this value differs from flagsUnlocked for
    // a movable block.
    UINT flagsLocked = 0;
    BOOL unlock = FALSE;
    DWORD unlockError = 0;
    BOOL unlockAgain = FALSE;
    DWORD unlockAgainError = 0;
    UINT flagsUnlocked = 0;
    bool zeros = false;
    bool reallocKeepsHandle = false;
    SIZE_T sizeAfterRealloc = 0;
    bool reallocKeepsBytes = false;
    HGLOBAL freeResult = nullptr;
    // Takes in all the fields. A new field has to be added here, or a difference in it goes
    // unnoticed, and to the printer below, or a failure does not show it.
    bool operator==(const GlobalTrace& o) const {
        return size == o.size && lockGivesMemory == o.lockGivesMemory && pointerIsHandle == o.pointerIsHandle &&
               handleOfPointer == o.handleOfPointer && flagsLocked == o.flagsLocked && unlock == o.unlock &&
               unlockError == o.unlockError && unlockAgain == o.unlockAgain &&
               unlockAgainError == o.unlockAgainError && flagsUnlocked == o.flagsUnlocked && zeros == o.zeros &&
               reallocKeepsHandle == o.reallocKeepsHandle && sizeAfterRealloc == o.sizeAfterRealloc &&
               reallocKeepsBytes == o.reallocKeepsBytes && freeResult == o.freeResult;
    }
};

// GoogleTest uses this to print both traces when EXPECT_EQ fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const GlobalTrace& t) {
    return os << "size " << t.size << ", lock " << t.lockGivesMemory << ", pointer is handle " << t.pointerIsHandle
              << ", GlobalHandle " << t.handleOfPointer << ", flags locked " << t.flagsLocked << ", unlock "
              << t.unlock << "/" << t.unlockError << ", again " << t.unlockAgain << "/" << t.unlockAgainError
              << ", flags unlocked " << t.flagsUnlocked << ", zeros " << t.zeros << ", realloc same handle "
              << t.reallocKeepsHandle << " size " << t.sizeAfterRealloc << " bytes kept " << t.reallocKeepsBytes
              << ", free " << t.freeResult;
}

// The types come from the system's own declarations, so a guarded replacement with another
// signature or calling convention does not compile in the table.
struct GlobalApi {
    decltype(&::GlobalAlloc) alloc;
    decltype(&::GlobalReAlloc) reAlloc;
    decltype(&::GlobalFree) free;
    decltype(&::GlobalLock) lock;
    decltype(&::GlobalUnlock) unlock;
    decltype(&::GlobalSize) size;
    decltype(&::GlobalHandle) handle;
    decltype(&::GlobalFlags) flags;
};

// Filled by position, in the order of the fields. GlobalFree and GlobalLock have the same type, so
// swapping those two would still compile.
const GlobalApi kSystem = {::GlobalAlloc, ::GlobalReAlloc, ::GlobalFree, ::GlobalLock,
                           ::GlobalUnlock, ::GlobalSize, ::GlobalHandle, ::GlobalFlags};
const GlobalApi kGuarded = {guarded::GlobalAlloc, guarded::GlobalReAlloc, guarded::GlobalFree,
                            guarded::GlobalLock, guarded::GlobalUnlock, guarded::GlobalSize,
                            guarded::GlobalHandle, guarded::GlobalFlags};

// `zeroed`: the block was asked for with GMEM_ZEROINIT. The bytes of a block
// asked for without it are whatever the heap had there (Wine 8 hands back zeros
// for some, Wine 10 for others): only asked-for zeros are compared.
GlobalTrace Trace(const GlobalApi& api, HGLOBAL h, UINT reallocFlags, bool zeroed) {
    GlobalTrace t;
    t.size = api.size(h);
    auto* p = static_cast<std::uint8_t*>(api.lock(h));
    t.lockGivesMemory = p != nullptr;
    // True for a fixed block, whose handle is its address; a movable handle is a separate value.
    t.pointerIsHandle = p == h;
    t.handleOfPointer = p && api.handle(p) == h;
    if (p && zeroed) t.zeros = AllZero(p, t.size);
    // The marker may be written only after the zero check above, which it would spoil. It is what
    // the reallocation is later tested against.
    if (p) std::memset(p, 0x5C, t.size);
    // Read between lock and unlock, so that the count of the one lock shows.
    t.flagsLocked = api.flags(h);
    // GlobalUnlock returns FALSE both when the count reaches zero and when it fails; the last
    // error tells them apart. The seeded value shows whether the call set an error or left it
    // alone.
    SetLastError(0xDEAD);
    t.unlock = api.unlock(h);
    t.unlockError = GetLastError();
    SetLastError(0xDEAD);
    // A second unlock with no lock left, to compare how each side reports it.
    t.unlockAgain = api.unlock(h);
    t.unlockAgainError = GetLastError();
    t.flagsUnlocked = api.flags(h);
    // Growing by 5000 bytes adds more than a page, for example 40 to 5040.
    HGLOBAL grown = api.reAlloc(h, t.size + 5000, reallocFlags);
    t.reallocKeepsHandle = grown == h;
    // A failed reallocation leaves the old block valid, so the trace goes on with the old handle
    // and still frees it.
    if (grown) h = grown;
    t.sizeAfterRealloc = api.size(h);
    auto* q = static_cast<std::uint8_t*>(api.lock(h));
    // Looks at the first and last byte of the old extent, q[0] and q[39] for a 40-byte block. The
    // size test keeps `t.size - 1` from wrapping when the size is 0.
    t.reallocKeepsBytes = q && t.size && q[0] == 0x5C && q[t.size - 1] == 0x5C;
    api.unlock(h);
    // The trace consumes the handle, so the caller needs a fresh one for each call. A successful
    // free gives null.
    t.freeResult = api.free(h);
    return t;
}

TEST(GuardedHeap, GlobalMemoryAnswersAsTheSystems) {
    struct Case {
        const char* what;
        UINT flags;
        SIZE_T size;
        UINT reallocFlags;
    };
    // The fixed rows pass GMEM_MOVEABLE on reallocation so that growth may move the block. The
    // movable rows need no such permission, as their handle stays while the memory moves.
    const Case kCases[] = {
        {"fixed", GMEM_FIXED, 40, GMEM_MOVEABLE},
        {"fixed, zeroed", GPTR, 40, GMEM_MOVEABLE},
        {"movable", GMEM_MOVEABLE, 40, 0},
        {"movable, zeroed", GHND, 4096, GMEM_ZEROINIT},
        {"movable, discardable", GMEM_MOVEABLE | GMEM_DISCARDABLE, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HGLOBAL system = ::GlobalAlloc(c.flags, c.size);
        HGLOBAL ours = guarded::GlobalAlloc(c.flags, c.size);
        ASSERT_NE(nullptr, system);
        ASSERT_NE(nullptr, ours);
        // For a fixed allocation the returned handle is the block's address, so it must pass as a
        // block and not as a handle; for a movable one it is the reverse.
        EXPECT_EQ(!(c.flags & GMEM_MOVEABLE), IsGuardedBlock(ours));
        EXPECT_EQ(!!(c.flags & GMEM_MOVEABLE), IsGuardedHandle(ours));
        const bool zeroed = (c.flags & GMEM_ZEROINIT) != 0;
        GlobalTrace expected = Trace(kSystem, system, c.reallocFlags, zeroed);
        // Checks the baseline itself: Trace leaves `zeros` false unless zeros were asked for, so
        // the system's result must equal the request.
        EXPECT_EQ(zeroed, expected.zeros);
        EXPECT_EQ(expected, Trace(kGuarded, ours, c.reallocFlags, zeroed));
        // The system's handles given to the guarded functions reach the system.
        HGLOBAL forwarded = ::GlobalAlloc(c.flags, c.size);
        EXPECT_FALSE(IsGuardedHandle(forwarded));
        // A third allocation is needed because the earlier traces freed theirs.
        EXPECT_EQ(expected, Trace(kGuarded, forwarded, c.reallocFlags, zeroed));
    }
}

TEST(GuardedHeap, AMovableBlockOfNoBytesIsDiscardedAsTheSystemsIs) {
    // The same expectations run against the system first, which shows they describe real behaviour
    // and not just the replacement's.
    for (const GlobalApi* api : {&kSystem, &kGuarded}) {
        SCOPED_TRACE(api == &kSystem ? "system" : "guarded");
        HGLOBAL h = api->alloc(GMEM_MOVEABLE, 0);
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(0u, api->size(h));
        // The handle is valid although there is no memory behind it, so a lock has nothing to
        // return.
        EXPECT_EQ(nullptr, api->lock(h));
        EXPECT_EQ(static_cast<UINT>(GMEM_DISCARDED), api->flags(h) & GMEM_DISCARDED);
        HGLOBAL grown = api->reAlloc(h, 10, GMEM_MOVEABLE);
        // Holders of the handle keep theirs when memory is added, and the rest of the test goes on
        // using `h`, hence the ASSERT.
        ASSERT_EQ(h, grown);
        EXPECT_EQ(10u, api->size(h));
        EXPECT_NE(nullptr, api->lock(h));
        api->unlock(h);
        EXPECT_EQ(nullptr, api->free(h));
    }
}

TEST(GuardedHeap, PoisonIsFoundInAnyPhaseAndOnlyInLongRuns) {
    std::uint8_t bytes[64] = {};
    // Forty poison bytes from offset 10 that begin with kPoison[3], so the run starts in the
    // middle of the pattern.
    for (int i = 0; i < 40; ++i) bytes[10 + i] = kPoison[(i + 3) & 3];
    EXPECT_TRUE(HoldsPoison(bytes, sizeof bytes));
    // The first 25 bytes are 10 zeros and 15 poison bytes, one short of a run.
    EXPECT_FALSE(HoldsPoison(bytes, 10 + 15)) << "15 bytes of it are no run";
    std::uint8_t same[64];
    // Repeating one byte of the pattern is not the pattern, however long it goes on.
    std::memset(same, kPoison[0], sizeof same);
    EXPECT_FALSE(HoldsPoison(same, sizeof same));
}

// ---- faults, in a child process (this executable again) --------------------------

constexpr char kProbeVariable[] = "FARIMG_GUARD_PROBE";

// An access to try in a child process and the exit status it must end with. The name is also the
// key handed to the child, so it must be unique and fit the child's 128-byte buffer.
struct Probe {
    const char* name;
    void (*run)();
    DWORD exitCode;
};

// Volatile, so that the compiler cannot drop the probes' reads as unused.
volatile std::uint8_t g_sink;

// The import slot of `module` for the function `name` of `dll`, or null.
void* const* ImportSlot(HMODULE module, const char* dll, const char* name) {
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return nullptr;
    // The descriptor list has no count; an entry with a zero Name ends it.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        // Module names are compared without regard to case. The search goes on after a match
        // without the function, since a module may have several descriptors for one DLL.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        // The loader overwrites FirstThunk with addresses, so the names are read from
        // OriginalFirstThunk where there is one. Both arrays run in step: entry i of one names
        // entry i of the other.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG) continue;
            auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                return reinterpret_cast<void* const*>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// A probe that returns normally leaves the child's test passing, which exits with 0; a failed
// expectation inside one gives another status, so those also reach the parent.
const Probe kProbes[] = {
    {"last byte of a block", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::Malloc(100));
         g_sink = p[99];
         guarded::Free(p);
     }, 0},
    {"one byte past a malloc block", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::Malloc(100));
         g_sink = p[100];
     }, kGuardFaultExit},
    {"one byte past a locked movable block", [] {
         // The block fills exactly one page, so p[4096] is the first byte of the next page.
         auto* p = static_cast<std::uint8_t*>(guarded::GlobalLock(guarded::GlobalAlloc(GHND, 4096)));
         g_sink = p[4096];
     }, kGuardFaultExit},
    {"a write one byte past a heap block", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::HeapAlloc(GetProcessHeap(), 0, 13));
         // An odd size, so the fault must come at byte 13 itself and not after padding up to an
         // alignment.
         p[13] = 1;
     }, kGuardFaultExit},
    {"a read of a freed block", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::Malloc(100));
         guarded::Free(p);
         g_sink = p[0];
     }, kGuardFaultExit},
    {"a write before a block, found when it is freed", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::Malloc(100));
         // A 100-byte block starts 3996 bytes into its page, so the byte before it is on the same
         // accessible page and the write itself does not fault. The free has to notice it.
         p[-1] = 0;
         guarded::Free(p);
     }, kGuardFaultExit},
    {"a write into what a block gave up in place", [] {
         auto* p = static_cast<std::uint8_t*>(guarded::HeapAlloc(GetProcessHeap(), 0, 100));
         guarded::HeapReAlloc(GetProcessHeap(), HEAP_REALLOC_IN_PLACE_ONLY, p, 50);
         // In-place shrinking leaves `p` valid. Byte 60 is past the new 50 bytes but on the page
         // of p[0], so again the write goes through and the free must detect it.
         p[60] = 0;
         guarded::HeapFree(GetProcessHeap(), 0, p);
     }, kGuardFaultExit},
    // The library loaded in guarded mode: the frame ReadOneANI returns comes from
    // the guarded heap, and the host's HeapFree of it reaches the same heap.
    // The library's copies of strings (its msvcrt _strdup) are guarded blocks
    // that its free returns to the guarded heap.
    {"the library's string copies", [] {
         HMODULE farimg = Farimg();
         ASSERT_NE(nullptr, farimg);
         void* const* strdupSlot = ImportSlot(farimg, "msvcrt.dll", "_strdup");
         void* const* freeSlot = ImportSlot(farimg, "msvcrt.dll", "free");
         ASSERT_NE(nullptr, strdupSlot) << "farimg.dll imports _strdup";
         ASSERT_NE(nullptr, freeSlot);
         // Calling through the slot runs whatever the library's own calls would reach; naming the
         // function directly would bypass the patch.
         auto copy = reinterpret_cast<char*(__cdecl*)(const char*)>(*strdupSlot)("copied");
         ASSERT_NE(nullptr, copy);
         EXPECT_STREQ("copied", copy);
         EXPECT_TRUE(IsGuardedBlock(copy));
         reinterpret_cast<void(__cdecl*)(void*)>(*freeSlot)(copy);
         EXPECT_FALSE(IsGuardedBlock(copy));
     }, 0},
    {"the library's blocks", [] {
         LPBYTE frame = nullptr;
         // The return value serves as the frame's length in bytes, which is what `frame + n` below
         // depends on.
         DWORD n = FARIMG(ReadOneANI)(0, CorpusFile("ani/gdkpixbuf_test-animation.ani").c_str(), &frame);
         ASSERT_NE(0u, n);
         ASSERT_NE(nullptr, frame);
         EXPECT_TRUE(IsGuardedBlock(frame));
         EXPECT_FALSE(IsGuardedBlock(frame + n)) << "the frame ends at its guard page";
         EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, frame));
         EXPECT_FALSE(IsGuardedBlock(frame));
     }, 0},
};

TEST(GuardedHeapChild, Probe) {
    char name[128];
    DWORD n = GetEnvironmentVariableA(kProbeVariable, name, sizeof name);
    // An unset variable gives 0 and a value too long for the buffer gives the size needed, so
    // either one skips the test in an ordinary run.
    if (!n || n >= sizeof name) GTEST_SKIP() << "run by GuardedHeap.FaultsEndTheProcess";
    // Must precede the probe: it is the reporter that turns a fault into kGuardFaultExit.
    InstallFaultReporter();
    for (const Probe& p : kProbes)
        if (std::strcmp(p.name, name) == 0) p.run();
}

TEST(GuardedHeap, FaultsEndTheProcess) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    SetEnvironmentVariableA("FARIMG_GUARDED", "1");
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.name);
        // A child inherits the environment as it is when created, so both variables are set before
        // the process starts.
        SetEnvironmentVariableA(kProbeVariable, p.name);
        // The filter limits the child to the probe test, which keeps it from running this one and
        // starting children of its own. The quotes allow for spaces in the path.
        ChildProcess child("\"" + std::string(self) + "\" --gtest_filter=GuardedHeapChild.Probe");
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(p.exitCode, child.ExitCode(60000));
    }
    // A null value removes the variable, so processes started later do not inherit it.
    SetEnvironmentVariableA(kProbeVariable, nullptr);
    SetEnvironmentVariableA("FARIMG_GUARDED", nullptr);
}

}  // namespace
