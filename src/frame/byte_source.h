// One bounded source of bytes for every reader of the library. No windows.h
// here: this builds natively too, for fuzzing.
//
// A source is a window of the input held in memory - the bytes [next, end),
// the first of them at input offset Position() - and the input's size. A memory
// source (MemorySource) holds the whole input in its window and never refills.
// A file source (FileSource) reads through a buffer the caller owns: when a
// read needs bytes past the window, the source reads the block at that offset
// with the caller's ReadFn. No call ever reads or copies a byte at or past the
// input's end: each compares a count with what is left (never an added end with
// a limit), in 64 bits, so no offset or size can wrap round.
//
// Sequential reading, one compare per byte while the window lasts:
//     for (int c; (c = Get8(s)) >= 0;) ...        // -1 at the end or on a failed read
// or straight from the window: Ensure(s, n) makes n bytes (at most the buffer's
// capacity; any n a memory source holds) readable at s.next; Advance(s, n)
// steps past them. GetN copies, Skip steps on (a file source skips without
// reading).
// Random access (the RIFF layer): ReadAt(s, offset, dst, n) reads all n bytes
// at an input offset, Seek(s, offset) moves there; ReadAvailable keeps what a
// read cut short by the input's end still gets.
//
// Every call that cannot do all it was asked returns false (Get8: -1) and
// leaves the position where it was. `failed` records that a ReadFn failed (a
// platform failure, not a short input); it stays set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

// Reads exactly `size` bytes at input offset `offset` into `destination`; false
// when it cannot (the source then counts the read as failed, whatever it got).
using ReadFn = bool (*)(void* context, std::uint64_t offset, void* destination, std::size_t size);

struct ByteSource {
    const std::uint8_t* next;    // the next byte to read
    const std::uint8_t* end;     // the window's end
    const std::uint8_t* window;  // the window's first byte, at input offset windowAt
    std::uint64_t windowAt;
    std::uint64_t size;          // the input's size in bytes
    // A file source's: its read, the buffer the window lives in, and its
    // capacity (at least 1). A memory source's read is null.
    ReadFn read;
    void* context;
    std::uint8_t* buffer;
    std::size_t capacity;
    bool failed;  // a read came back failed or short
};

// The `size` bytes at `data`, which must outlive the source.
ByteSource MemorySource(const std::uint8_t* data, std::size_t size);
// An input of `size` bytes read by `read` (with `context`) through `buffer` of
// `capacity` bytes (at least 1); both must outlive the source. Nothing is read
// until the first call that needs bytes.
ByteSource FileSource(ReadFn read, void* context, std::uint64_t size, std::uint8_t* buffer, std::size_t capacity);

// The input offset of the next byte.
inline std::uint64_t Position(const ByteSource& s) { return s.windowAt + static_cast<std::uint64_t>(s.next - s.window); }
// Bytes of the input from the position to its end.
inline std::uint64_t Left(const ByteSource& s) { return s.size - Position(s); }
// Bytes readable at s.next without a read.
inline std::size_t Available(const ByteSource& s) { return static_cast<std::size_t>(s.end - s.next); }

// The slow halves of the inline calls below.
int Get8Refill(ByteSource& s);
bool EnsureRefill(ByteSource& s, std::size_t n);

// The next byte (0-255), or -1 at the input's end or when its read fails.
inline int Get8(ByteSource& s) {
    if (s.next != s.end) return *s.next++;
    return Get8Refill(s);
}

// Makes `n` bytes readable at s.next (a file source reads them into its buffer,
// from the position on); false when fewer than `n` are left in the input, `n`
// is above a file source's capacity, or the read fails.
inline bool Ensure(ByteSource& s, std::size_t n) { return n <= Available(s) || EnsureRefill(s, n); }
// Steps past `n` bytes that Ensure has made readable (n <= Available(s)).
inline void Advance(ByteSource& s, std::size_t n) { s.next += n; }

// Copies the next `n` bytes to `destination`; false when fewer are left or a
// read fails.
bool GetN(ByteSource& s, void* destination, std::size_t n);
// Steps over `n` bytes; false when fewer are left.
bool Skip(ByteSource& s, std::uint64_t n);
// Moves to input offset `offset`; false when it is past the end (offset == size
// is the end, and allowed).
bool Seek(ByteSource& s, std::uint64_t offset);
// Reads the `n` bytes at input offset `offset`; false when they do not all lie
// in the input or a read fails. The position is then after them.
// (ReadAt(s, o, d, n) is Seek(s, o) && GetN(s, d, n), failing as one.)
bool ReadAt(ByteSource& s, std::uint64_t offset, void* destination, std::size_t n);
// Reads those of the `n` bytes at `offset` that lie in the input into the start
// of `destination` (none when `offset` is at or past the end); true only when
// all `n` did and were read.
bool ReadAvailable(ByteSource& s, std::uint64_t offset, void* destination, std::size_t n);

}  // namespace farimg
