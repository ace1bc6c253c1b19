#include "frame/byte_source.h"

#include <cstring>

namespace farimg {
namespace {

// An empty window at input offset `at`.
void EmptyAt(ByteSource& s, std::uint64_t at) {
    s.window = s.next = s.end = s.buffer;
    s.windowAt = at;
}

// A file source's window: the block at `at` (at most the capacity, at most to
// the end). The position is `at` whether or not the read succeeds.
bool FillAt(ByteSource& s, std::uint64_t at) {
    const std::uint64_t left = s.size - at;
    const std::size_t n = left < s.capacity ? static_cast<std::size_t>(left) : s.capacity;
    EmptyAt(s, at);
    if (n == 0) return true;
    if (!s.read(s.context, at, s.buffer, n)) {
        s.failed = true;
        return false;
    }
    s.end = s.buffer + n;
    return true;
}

}  // namespace

ByteSource MemorySource(const std::uint8_t* data, std::size_t size) {
    ByteSource s{};
    s.window = s.next = data;
    s.end = data + size;
    s.windowAt = 0;
    s.size = size;
    return s;
}

ByteSource FileSource(ReadFn read, void* context, std::uint64_t size, std::uint8_t* buffer, std::size_t capacity) {
    ByteSource s{};
    s.size = size;
    s.read = read;
    s.context = context;
    s.buffer = buffer;
    s.capacity = capacity ? capacity : 1;
    EmptyAt(s, 0);
    return s;
}

int Get8Refill(ByteSource& s) {
    const std::uint64_t at = Position(s);
    if (!s.read || at == s.size) return -1;
    if (!FillAt(s, at) || s.next == s.end) return -1;
    return *s.next++;
}

bool EnsureRefill(ByteSource& s, std::size_t n) {
    const std::uint64_t at = Position(s);
    if (n > s.size - at) return false;
    if (!s.read || n > s.capacity) return false;
    // Keep the position if the read fails: only the window moves.
    const ByteSource before = s;
    if (!FillAt(s, at)) {
        const bool failed = s.failed;
        s = before;
        s.failed = failed;
        return false;
    }
    return true;
}

bool Seek(ByteSource& s, std::uint64_t offset) {
    if (offset > s.size) return false;
    if (offset >= s.windowAt && offset - s.windowAt <= static_cast<std::uint64_t>(s.end - s.window)) {
        s.next = s.window + (offset - s.windowAt);
    } else {
        // Only a file source has bytes outside its window.
        EmptyAt(s, offset);
    }
    return true;
}

bool Skip(ByteSource& s, std::uint64_t n) {
    if (n > Left(s)) return false;
    return Seek(s, Position(s) + n);
}

bool GetN(ByteSource& s, void* destination, std::size_t n) {
    const std::uint64_t at = Position(s);
    if (n > s.size - at) return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::size_t held = Available(s);
    if (n <= held) {
        if (n) std::memcpy(out, s.next, n);
        s.next += n;
        return true;
    }
    // A file source: what the window holds, then the rest - straight into the
    // destination when it is a buffer's worth or more, else through the buffer.
    if (held) std::memcpy(out, s.next, held);
    const std::uint64_t restAt = at + held;
    const std::size_t rest = n - held;
    if (rest >= s.capacity) {
        if (!s.read(s.context, restAt, out + held, rest)) {
            s.failed = true;
            Seek(s, at);
            return false;
        }
        EmptyAt(s, restAt + rest);
        return true;
    }
    if (!FillAt(s, restAt)) {
        EmptyAt(s, at);
        return false;
    }
    std::memcpy(out + held, s.next, rest);
    s.next += rest;
    return true;
}

bool ReadAt(ByteSource& s, std::uint64_t offset, void* destination, std::size_t n) {
    const std::uint64_t before = Position(s);
    if (offset > s.size || n > s.size - offset) return false;
    Seek(s, offset);
    if (GetN(s, destination, n)) return true;
    Seek(s, before);
    return false;
}

bool ReadAvailable(ByteSource& s, std::uint64_t offset, void* destination, std::size_t n) {
    const std::uint64_t left = offset < s.size ? s.size - offset : 0;
    const std::size_t got = n < left ? n : static_cast<std::size_t>(left);
    if (got && !ReadAt(s, offset, destination, got)) return false;
    return got == n;
}

}  // namespace farimg
