// Every block farimg.dll allocates through its imports (the C runtime's malloc
// family, the process heap, global memory) ends against an inaccessible page, so
// that a read or write past a block, a use after free, and a byte of
// uninitialised memory reaching an output file all show. The import slots of
// farimg.dll and of the executable are patched (the executable's GlobalFree,
// GlobalLock and HeapFree of the blocks the library returns must reach the same
// allocator). An access to a guard page or a freed block, a write before a block
// found when it is freed, and any unhandled exception are reported.
#include "support/guarded_heap.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <vector>

namespace farimg_test {
namespace {

constexpr std::size_t kPage = 4096;
// Address space reserved at a time for blocks; larger blocks get a region of
// their own size.
constexpr std::size_t kRegionBytes = 64u << 20;
// Freed blocks stay inaccessible until this many pages (64 MiB) or blocks of
// freed blocks are held; the oldest are then decommitted and their pages reused.
constexpr std::size_t kQuarantinePages = 16384;
constexpr std::size_t kQuarantineBlocks = 65536;
// Bytes of a block's first page before its first byte, and between its end and
// the guard page after an in-place shrink: checked when the block is freed.
constexpr std::uint8_t kFence = 0xFD;
// Movable handles, as the system makes them: the address of a slot's pointer
// field, 4 bytes into an 8-byte slot, so a handle is never a block's address.
constexpr std::size_t kHandleSlots = 1u << 16;

enum class Family { Crt, Heap, Global };

const char* FamilyName(Family f) {
    switch (f) {
    case Family::Crt: return "malloc";
    case Family::Heap: return "HeapAlloc";
    case Family::Global: return "GlobalAlloc";
    }
    return "?";
}

struct Block {
    std::uint8_t* base;    // first page
    std::size_t pages;     // committed pages; the guard page follows them
    std::uint8_t* data;    // first byte
    std::size_t size;      // bytes asked for: the bytes after them up to the guard
                           // page are fenced once the block shrank in place
    Family family;
    HGLOBAL handle;        // movable handle, or null
};

// A movable handle's slot: the handle is &data.
struct HandleSlot {
    WORD flags;            // GMEM_DISCARDABLE, GMEM_DDESHARE as given
    BYTE lock;
    BYTE used;
    std::uint8_t* data;    // null once discarded (size 0)
};
// 8-byte slots on i686; on x86-64 the pointer sits at 8 after 4 bytes of padding.
#ifdef _WIN64
static_assert(sizeof(HandleSlot) == 16 && offsetof(HandleSlot, data) == 8, "handles are 16-byte slots");
#else
static_assert(sizeof(HandleSlot) == 8 && offsetof(HandleSlot, data) == 4, "handles are 8-byte slots");
#endif

struct Freed {
    std::uint8_t* base;
    std::size_t pages;
};

struct State {
    CRITICAL_SECTION lock;
    std::vector<std::pair<std::uint8_t*, std::size_t>> regions;
    std::uint8_t* cursor = nullptr;  // next free page of the last region
    std::uint8_t* limit = nullptr;
    std::map<std::uintptr_t, Block> live;   // by address of the first byte
    std::map<std::uintptr_t, Block> freed;  // quarantined, by address of the first byte
    std::deque<Freed> quarantine;
    std::size_t quarantinedPages = 0;
    std::map<std::size_t, std::vector<std::uint8_t*>> reusable;  // by page count
    HandleSlot* slots = nullptr;
    std::vector<std::size_t> freeSlots;
    State() {
        InitializeCriticalSection(&lock);
        slots = static_cast<HandleSlot*>(
            VirtualAlloc(nullptr, kHandleSlots * sizeof(HandleSlot), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        for (std::size_t i = kHandleSlots; i-- > 1;) freeSlots.push_back(i);
    }
};

State& S() {
    static State* state = new State;  // never destroyed: blocks outlive static destructors
    return *state;
}

class Locked {
public:
    Locked() { EnterCriticalSection(&S().lock); }
    ~Locked() { LeaveCriticalSection(&S().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// ---- the real functions, for what the guard does not own ---------------------

template <typename Fn>
Fn Real(const char* dll, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}

struct RealFunctions {
    void(__cdecl* free)(void*) = Real<void(__cdecl*)(void*)>("msvcrt.dll", "free");
    void*(__cdecl* realloc)(void*, std::size_t) = Real<void*(__cdecl*)(void*, std::size_t)>("msvcrt.dll", "realloc");
    std::size_t(__cdecl* msize)(void*) = Real<std::size_t(__cdecl*)(void*)>("msvcrt.dll", "_msize");
};

const RealFunctions& R() {
    static RealFunctions* real = new RealFunctions;
    return *real;
}

// ---- blocks -----------------------------------------------------------------

bool InRegions(std::uintptr_t a) {
    for (const auto& r : S().regions) {
        auto base = reinterpret_cast<std::uintptr_t>(r.first);
        if (a >= base && a - base < r.second) return true;
    }
    return false;
}

void FillPoison(std::uint8_t* p, std::size_t n, std::size_t phase) {
    for (std::size_t i = 0; i < n; ++i) p[i] = kPoison[(phase + i) & 3];
}

// Pages for `pages` data pages and a guard page after them.
std::uint8_t* TakePages(std::size_t pages) {
    State& s = S();
    std::size_t span = (pages + 1) * kPage;
    auto reuse = s.reusable.find(pages);
    if (reuse != s.reusable.end() && !reuse->second.empty()) {
        std::uint8_t* base = reuse->second.back();
        reuse->second.pop_back();
        return base;
    }
    if (static_cast<std::size_t>(s.limit - s.cursor) < span) {
        std::size_t bytes = span > kRegionBytes ? span : kRegionBytes;
        auto* region = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
        if (!region) return nullptr;
        s.regions.push_back({region, bytes});
        s.cursor = region;
        s.limit = region + bytes;
    }
    std::uint8_t* base = s.cursor;
    s.cursor += span;
    return base;
}

// Decommits the oldest quarantined blocks beyond the quarantine's bound (all
// of them with `all`), making their pages reusable.
void ReleaseQuarantine(bool all) {
    State& s = S();
    while (!s.quarantine.empty() && (all || s.quarantinedPages > kQuarantinePages ||
                                     s.quarantine.size() > kQuarantineBlocks)) {
        Freed f = s.quarantine.front();
        s.quarantine.pop_front();
        s.quarantinedPages -= f.pages;
        auto it = s.freed.lower_bound(reinterpret_cast<std::uintptr_t>(f.base));
        if (it != s.freed.end() && it->second.base == f.base) s.freed.erase(it);
        if (f.pages) VirtualFree(f.base, f.pages * kPage, MEM_DECOMMIT);
        s.reusable[f.pages].push_back(f.base);
    }
}

// A block of `n` bytes whose last byte is the last byte before its guard page,
// poisoned (or zeroed), or null.
std::uint8_t* NewBlock(std::size_t n, Family family, bool zero) {
    if (n > 0x7FFF0000u) return nullptr;
    std::size_t pages = (n + kPage - 1) / kPage;
    Locked locked;
    std::uint8_t* base = TakePages(pages);
    if (!base) {
        ReleaseQuarantine(true);
        base = TakePages(pages);
    }
    if (!base) return nullptr;
    if (pages && !VirtualAlloc(base, pages * kPage, MEM_COMMIT, PAGE_READWRITE)) {
        S().reusable[pages].push_back(base);
        return nullptr;
    }
    // The guard page stays reserved and never committed: inaccessible.
    std::uint8_t* data = base + pages * kPage - n;
    std::memset(base, kFence, static_cast<std::size_t>(data - base));
    if (zero)
        std::memset(data, 0, n);
    else
        FillPoison(data, n, 0);
    S().live[reinterpret_cast<std::uintptr_t>(data)] = Block{base, pages, data, n, family, nullptr};
    return data;
}

Block* LiveBlock(const void* p) {
    auto it = S().live.find(reinterpret_cast<std::uintptr_t>(p));
    return it == S().live.end() ? nullptr : &it->second;
}

// The block whose pages or guard page hold `a`, live or quarantined.
const Block* BlockAround(std::uintptr_t a, bool* live) {
    for (auto* map : {&S().live, &S().freed}) {
        auto it = map->upper_bound(a);
        if (it != map->begin()) {
            --it;
            auto base = reinterpret_cast<std::uintptr_t>(it->second.base);
            if (a >= base && a - base < (it->second.pages + 1) * kPage) {
                *live = map == &S().live;
                return &it->second;
            }
        }
        // A byte before a block's first byte lies in its first page.
        if (it != map->end()) {
            auto base = reinterpret_cast<std::uintptr_t>(it->second.base);
            if (a >= base && a - base < (it->second.pages + 1) * kPage) {
                *live = map == &S().live;
                return &it->second;
            }
        }
    }
    return nullptr;
}

void Report(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

[[noreturn]] void FailFence(const Block& b, const std::uint8_t* at) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "guarded heap: a write at byte %d of a block of %lu bytes (%s) found when it was freed\n",
                  static_cast<int>(at - b.data), static_cast<unsigned long>(b.size),
                  FamilyName(b.family));
    Report(text);
    ExitProcess(kGuardFaultExit);
}

// Frees a live block: checks its fences and quarantines its pages.
void FreeBlock(std::uint8_t* data) {
    State& s = S();
    auto it = s.live.find(reinterpret_cast<std::uintptr_t>(data));
    Block b = it->second;
    s.live.erase(it);
    for (const std::uint8_t* p = b.base; p < data; ++p)
        if (*p != kFence) FailFence(b, p);
    for (const std::uint8_t* p = data + b.size; p < b.base + b.pages * kPage; ++p)
        if (*p != kFence) FailFence(b, p);
    if (b.pages) {
        DWORD old;
        VirtualProtect(b.base, b.pages * kPage, PAGE_NOACCESS, &old);
    }
    s.freed[reinterpret_cast<std::uintptr_t>(data)] = b;
    s.quarantine.push_back({b.base, b.pages});
    s.quarantinedPages += b.pages;
    ReleaseQuarantine(false);
}

// A new block of `n` bytes holding the first bytes of `old` (a live block), the
// rest poisoned or zeroed; `old` is freed. Null (and `old` kept) when no memory.
std::uint8_t* MoveBlock(std::uint8_t* old, std::size_t n, bool zeroGrowth) {
    Locked locked;
    Block before = *LiveBlock(old);
    std::uint8_t* data = NewBlock(n, before.family, false);
    if (!data) return nullptr;
    std::size_t kept = before.size < n ? before.size : n;
    std::memcpy(data, old, kept);
    if (zeroGrowth && n > kept) std::memset(data + kept, 0, n - kept);
    LiveBlock(data)->handle = before.handle;
    FreeBlock(old);
    return data;
}

// ---- movable handles ----------------------------------------------------------

HandleSlot* SlotOf(HGLOBAL h) {
    State& s = S();
    auto a = reinterpret_cast<std::uintptr_t>(h);
    auto first = reinterpret_cast<std::uintptr_t>(s.slots);
    if (!s.slots || a < first + offsetof(HandleSlot, data) || a - first >= kHandleSlots * sizeof(HandleSlot))
        return nullptr;
    if ((a - first) % sizeof(HandleSlot) != offsetof(HandleSlot, data)) return nullptr;
    HandleSlot* slot = &s.slots[(a - first) / sizeof(HandleSlot)];
    return slot->used ? slot : nullptr;
}

HGLOBAL HandleOf(HandleSlot* slot) { return reinterpret_cast<HGLOBAL>(&slot->data); }

// The real global-memory functions, for handles the guard did not make.
struct RealGlobal {
    decltype(&::GlobalReAlloc) reAlloc = Real<decltype(&::GlobalReAlloc)>("kernel32.dll", "GlobalReAlloc");
    decltype(&::GlobalFree) free = Real<decltype(&::GlobalFree)>("kernel32.dll", "GlobalFree");
    decltype(&::GlobalLock) lock = Real<decltype(&::GlobalLock)>("kernel32.dll", "GlobalLock");
    decltype(&::GlobalUnlock) unlock = Real<decltype(&::GlobalUnlock)>("kernel32.dll", "GlobalUnlock");
    decltype(&::GlobalSize) size = Real<decltype(&::GlobalSize)>("kernel32.dll", "GlobalSize");
    decltype(&::GlobalHandle) handle = Real<decltype(&::GlobalHandle)>("kernel32.dll", "GlobalHandle");
    decltype(&::GlobalFlags) flags = Real<decltype(&::GlobalFlags)>("kernel32.dll", "GlobalFlags");
    decltype(&::HeapReAlloc) heapReAlloc = Real<decltype(&::HeapReAlloc)>("kernel32.dll", "HeapReAlloc");
    decltype(&::HeapFree) heapFree = Real<decltype(&::HeapFree)>("kernel32.dll", "HeapFree");
    decltype(&::HeapSize) heapSize = Real<decltype(&::HeapSize)>("kernel32.dll", "HeapSize");
};

const RealGlobal& G() {
    static RealGlobal* real = new RealGlobal;
    return *real;
}

// ---- the fault reporter ---------------------------------------------------------

void DescribeCode(char* out, std::size_t size, const void* address) {
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module))
        GetModuleFileNameA(module, path, sizeof path);
    const char* name = std::strrchr(path, '\\');
    std::snprintf(out, size, "%p (%s+0x%lx)", address, name ? name + 1 : path,
                  static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    std::uintptr_t a = r->ExceptionInformation[1];
    // Faults outside the guard's memory are the platform's or the program's own
    // business (a probe under a handler); unhandled ones reach OnUnhandled.
    if (!InRegions(a)) return EXCEPTION_CONTINUE_SEARCH;
    char code[MAX_PATH + 64];
    DescribeCode(code, sizeof code, r->ExceptionAddress);
    char block[160] = "memory of the guarded heap no block holds";
    if (TryEnterCriticalSection(&S().lock)) {
        bool live = false;
        if (const Block* b = BlockAround(a, &live)) {
            long offset = static_cast<long>(a - reinterpret_cast<std::uintptr_t>(b->data));
            std::snprintf(block, sizeof block, "byte %ld of a %s block of %lu bytes (%s)", offset,
                          live ? "live" : "freed", static_cast<unsigned long>(b->size), FamilyName(b->family));
        }
        LeaveCriticalSection(&S().lock);
    }
    char text[600];
    std::snprintf(text, sizeof text, "guarded heap: access violation at %s %s %p, %s\n", code,
                  r->ExceptionInformation[0] ? "writing" : "reading", reinterpret_cast<void*>(a), block);
    Report(text);
    ExitProcess(kGuardFaultExit);
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    char code[MAX_PATH + 64];
    DescribeCode(code, sizeof code, r->ExceptionAddress);
    char text[600];
    std::snprintf(text, sizeof text, "guarded run: unhandled exception 0x%08lx at %s (address %p)\n",
                  static_cast<unsigned long>(r->ExceptionCode), code,
                  r->NumberParameters >= 2 ? reinterpret_cast<void*>(r->ExceptionInformation[1]) : nullptr);
    Report(text);
    ExitProcess(kGuardFaultExit);
}

// ---- import slots ---------------------------------------------------------------

struct Replacement {
    const char* dll;
    const char* name;
    void* function;
};

const Replacement kReplacements[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&guarded::Malloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&guarded::Calloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&guarded::Realloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(&guarded::Free)},
    {"msvcrt.dll", "_msize", reinterpret_cast<void*>(&guarded::Msize)},
    // The C runtime's copies of strings are blocks of its heap, freed by free.
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(&guarded::Strdup)},
    {"msvcrt.dll", "strdup", reinterpret_cast<void*>(&guarded::Strdup)},
    {"msvcrt.dll", "_wcsdup", reinterpret_cast<void*>(&guarded::Wcsdup)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&guarded::HeapAlloc)},
    {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(&guarded::HeapReAlloc)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&guarded::HeapFree)},
    {"kernel32.dll", "HeapSize", reinterpret_cast<void*>(&guarded::HeapSize)},
    // Local and global memory are one allocator on Win32: the same handles.
    {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void*>(&guarded::GlobalAlloc)},
    {"kernel32.dll", "GlobalReAlloc", reinterpret_cast<void*>(&guarded::GlobalReAlloc)},
    {"kernel32.dll", "GlobalFree", reinterpret_cast<void*>(&guarded::GlobalFree)},
    {"kernel32.dll", "GlobalLock", reinterpret_cast<void*>(&guarded::GlobalLock)},
    {"kernel32.dll", "GlobalUnlock", reinterpret_cast<void*>(&guarded::GlobalUnlock)},
    {"kernel32.dll", "GlobalSize", reinterpret_cast<void*>(&guarded::GlobalSize)},
    {"kernel32.dll", "GlobalHandle", reinterpret_cast<void*>(&guarded::GlobalHandle)},
    {"kernel32.dll", "GlobalFlags", reinterpret_cast<void*>(&guarded::GlobalFlags)},
    {"kernel32.dll", "LocalAlloc", reinterpret_cast<void*>(&guarded::GlobalAlloc)},
    {"kernel32.dll", "LocalReAlloc", reinterpret_cast<void*>(&guarded::GlobalReAlloc)},
    {"kernel32.dll", "LocalFree", reinterpret_cast<void*>(&guarded::GlobalFree)},
    {"kernel32.dll", "LocalLock", reinterpret_cast<void*>(&guarded::GlobalLock)},
    {"kernel32.dll", "LocalUnlock", reinterpret_cast<void*>(&guarded::GlobalUnlock)},
    {"kernel32.dll", "LocalSize", reinterpret_cast<void*>(&guarded::GlobalSize)},
    {"kernel32.dll", "LocalHandle", reinterpret_cast<void*>(&guarded::GlobalHandle)},
    {"kernel32.dll", "LocalFlags", reinterpret_cast<void*>(&guarded::GlobalFlags)},
};

// The executable keeps its own C runtime heap (GoogleTest's and the
// standard library's): only what can hold a block the library returns.
bool PatchedInExecutable(const Replacement& r) { return std::strcmp(r.dll, "kernel32.dll") == 0; }

bool WriteSlot(void** slot, void* value) {
    DWORD old;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

bool PatchModule(HMODULE module, bool executable) {
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return true;
    bool ok = true;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        const char* dll = reinterpret_cast<const char*>(base + d->Name);
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk
                                                                                          : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (names->u1.Ordinal & IMAGE_ORDINAL_FLAG) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Replacement& r : kReplacements) {
                if (lstrcmpiA(dll, r.dll) != 0 || std::strcmp(reinterpret_cast<const char*>(byName->Name), r.name) != 0)
                    continue;
                if (executable && !PatchedInExecutable(r)) continue;
                ok = WriteSlot(reinterpret_cast<void**>(&slots->u1.Function), r.function) && ok;
            }
        }
    }
    return ok;
}

}  // namespace

bool GuardedMode() {
    char value[8];
    DWORD n = GetEnvironmentVariableA("FARIMG_GUARDED", value, sizeof value);
    return n == 1 && value[0] == '1';
}

void InstallFaultReporter() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    S();
    AddVectoredExceptionHandler(1, &OnFault);
    SetUnhandledExceptionFilter(&OnUnhandled);
}

bool InstallGuard(HMODULE module) {
    InstallFaultReporter();
    R();
    G();
    static bool executablePatched = false;
    bool ok = true;
    if (!executablePatched) {
        executablePatched = true;
        ok = PatchModule(GetModuleHandleA(nullptr), true);
    }
    return PatchModule(module, false) && ok;
}

bool HoldsPoison(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t kRun = 16;
    for (std::size_t phase = 0; phase < 4; ++phase) {
        std::size_t run = 0;
        for (std::size_t i = 0; i < count; ++i) {
            run = bytes[i] == kPoison[(i + phase) & 3] ? run + 1 : 0;
            if (run >= kRun) return true;
        }
    }
    return false;
}

bool IsGuardedBlock(const void* p) {
    Locked locked;
    auto a = reinterpret_cast<std::uintptr_t>(p);
    auto it = S().live.upper_bound(a);
    if (it == S().live.begin()) return false;
    --it;
    return a - it->first < it->second.size;
}

bool IsGuardedHandle(HGLOBAL h) {
    Locked locked;
    return SlotOf(h) != nullptr;
}

namespace guarded {

// ---- the C runtime's heap ---------------------------------------------------------

void* __cdecl Malloc(std::size_t n) {
    void* p = NewBlock(n, Family::Crt, false);
    if (!p) errno = ENOMEM;
    return p;
}

void* __cdecl Calloc(std::size_t count, std::size_t size) {
    if (size && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = NewBlock(count * size, Family::Crt, true);
    if (!p) errno = ENOMEM;
    return p;
}

void* __cdecl Realloc(void* p, std::size_t n) {
    if (!p) return Malloc(n);
    {
        Locked locked;
        if (!LiveBlock(p)) return R().realloc(p, n);
        // The C runtime frees the block for a size of 0 and returns null.
        if (n == 0) {
            FreeBlock(static_cast<std::uint8_t*>(p));
            return nullptr;
        }
    }
    void* moved = MoveBlock(static_cast<std::uint8_t*>(p), n, false);
    if (!moved) errno = ENOMEM;
    return moved;
}

void __cdecl Free(void* p) {
    if (!p) return;
    {
        Locked locked;
        if (LiveBlock(p)) {
            FreeBlock(static_cast<std::uint8_t*>(p));
            return;
        }
    }
    R().free(p);
}

std::size_t __cdecl Msize(void* p) {
    {
        Locked locked;
        if (Block* b = LiveBlock(p)) return b->size;
    }
    return R().msize(p);
}

char* __cdecl Strdup(const char* s) {
    if (!s) return nullptr;
    std::size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(Malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

wchar_t* __cdecl Wcsdup(const wchar_t* s) {
    if (!s) return nullptr;
    std::size_t n = (std::wcslen(s) + 1) * sizeof(wchar_t);
    auto* p = static_cast<wchar_t*>(Malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

// ---- the process heap (any heap handle) ------------------------------------------------

LPVOID WINAPI HeapAlloc(HANDLE, DWORD flags, SIZE_T n) {
    void* p = NewBlock(n, Family::Heap, flags & HEAP_ZERO_MEMORY);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
    {
        Locked locked;
        Block* b = LiveBlock(p);
        if (!b) return G().heapReAlloc(heap, flags, p, n);
        // In place only: the block's end is its guard page; the system keeps a
        // block in place when it shrinks and may fail to grow it.
        if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
            if (n > b->size) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            std::memset(static_cast<std::uint8_t*>(p) + n, kFence, b->size - n);
            b->size = n;
            return p;
        }
    }
    void* moved = MoveBlock(static_cast<std::uint8_t*>(p), n, flags & HEAP_ZERO_MEMORY);
    if (!moved) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return moved;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID p) {
    if (!p) return TRUE;
    {
        Locked locked;
        if (LiveBlock(p)) {
            FreeBlock(static_cast<std::uint8_t*>(p));
            return TRUE;
        }
    }
    return G().heapFree(heap, flags, p);
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID p) {
    {
        Locked locked;
        if (Block* b = LiveBlock(p)) return b->size;
    }
    return G().heapSize(heap, flags, p);
}

// ---- global and local memory ------------------------------------------------------

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T n) {
    const bool zero = flags & GMEM_ZEROINIT;
    if (!(flags & GMEM_MOVEABLE)) {
        HGLOBAL p = NewBlock(n, Family::Global, zero);
        if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return p;
    }
    Locked locked;
    State& s = S();
    if (s.freeSlots.empty()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::uint8_t* data = nullptr;
    // A movable block of 0 bytes is a discarded handle, as the system makes it.
    if (n) {
        data = NewBlock(n, Family::Global, zero);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HandleSlot* slot = &s.slots[s.freeSlots.back()];
    s.freeSlots.pop_back();
    *slot = HandleSlot{static_cast<WORD>(flags & (GMEM_DISCARDABLE | GMEM_DDESHARE)), 0, 1, data};
    if (data) LiveBlock(data)->handle = HandleOf(slot);
    return HandleOf(slot);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T n, UINT flags) {
    const bool zero = flags & GMEM_ZEROINIT;
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) {
        if (flags & GMEM_MODIFY) {
            if (flags & GMEM_DISCARDABLE) slot->flags |= GMEM_DISCARDABLE;
            return h;
        }
        if (n == 0) {
            // Size 0 discards an unlocked movable block.
            if (slot->lock) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            if (slot->data) FreeBlock(slot->data);
            slot->data = nullptr;
            return h;
        }
        std::uint8_t* data = nullptr;
        if (slot->data) {
            data = MoveBlock(slot->data, n, zero);
        } else {
            data = NewBlock(n, Family::Global, zero);
            if (data) LiveBlock(data)->handle = h;
        }
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        slot->data = data;
        return h;
    }
    if (Block* b = LiveBlock(h)) {
        if (flags & GMEM_MODIFY) return h;
        if (n <= b->size && !(flags & GMEM_MOVEABLE)) {
            // A fixed block shrinks in place; the bytes given up are fenced.
            std::memset(static_cast<std::uint8_t*>(h) + n, kFence, b->size - n);
            b->size = n;
            return h;
        }
        if (!(flags & GMEM_MOVEABLE)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        HGLOBAL moved = MoveBlock(static_cast<std::uint8_t*>(h), n, zero);
        if (!moved) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return moved;
    }
    return G().reAlloc(h, n, flags);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) {
    if (!h) return nullptr;
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) {
        if (slot->data) FreeBlock(slot->data);
        *slot = HandleSlot{};
        S().freeSlots.push_back(static_cast<std::size_t>(slot - S().slots));
        return nullptr;
    }
    if (LiveBlock(h)) {
        FreeBlock(static_cast<std::uint8_t*>(h));
        return nullptr;
    }
    return G().free(h);
}

LPVOID WINAPI GlobalLock(HGLOBAL h) {
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) {
        if (!slot->data) {
            SetLastError(ERROR_DISCARDED);
            return nullptr;
        }
        if (slot->lock < 0xFF) ++slot->lock;
        return slot->data;
    }
    if (LiveBlock(h)) return h;
    return G().lock(h);
}

BOOL WINAPI GlobalUnlock(HGLOBAL h) {
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) {
        if (!slot->lock) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--slot->lock) return TRUE;
        SetLastError(NO_ERROR);
        return FALSE;
    }
    // The system answers TRUE for a fixed block.
    if (LiveBlock(h)) return TRUE;
    return G().unlock(h);
}

SIZE_T WINAPI GlobalSize(HGLOBAL h) {
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) return slot->data ? LiveBlock(slot->data)->size : 0;
    if (Block* b = LiveBlock(h)) return b->size;
    return G().size(h);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID p) {
    Locked locked;
    if (SlotOf(const_cast<LPVOID>(p))) return const_cast<LPVOID>(p);
    if (Block* b = LiveBlock(p)) return b->handle ? b->handle : const_cast<LPVOID>(p);
    return G().handle(p);
}

UINT WINAPI GlobalFlags(HGLOBAL h) {
    Locked locked;
    if (HandleSlot* slot = SlotOf(h)) {
        UINT flags = slot->lock;
        if (slot->flags & GMEM_DISCARDABLE) flags |= GMEM_DISCARDABLE;
        if (slot->flags & GMEM_DDESHARE) flags |= GMEM_DDESHARE;
        if (!slot->data) flags |= GMEM_DISCARDED;
        return flags;
    }
    if (LiveBlock(h)) return 0;
    return G().flags(h);
}

}  // namespace guarded

GuardedBuffer::GuardedBuffer(std::size_t size) : data_(NewBlock(size, Family::Crt, false)) {}

GuardedBuffer::~GuardedBuffer() {
    if (data_) {
        Locked locked;
        FreeBlock(data_);
    }
}

}  // namespace farimg_test
