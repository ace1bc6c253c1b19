// The cache of distinct frames: records of the frames met by the reads, found by
// (checksum, size) and compared byte for byte, at most kFrameCacheBound of them.
// When a new frame would exceed the bound, the record met least recently leaves
// the cache and its cursor handle is destroyed. No windows.h here; the caller
// destroys the handle (ani_files.cpp).
#pragma once

#include <cstdint>

#include "ani/icon_frame.h"

namespace farimg {

// Our choice: 1,024 distinct frames. A large cursor theme (some twenty animated
// cursors of up to fifty frames) fits whole; its handles cost at most 1,024 user
// objects and 2,048 bitmaps, a fifth of a process's default quotas, however many
// files a session reads.
constexpr std::uint32_t kFrameCacheBound = 1024;

// The records in the cache, newest first, linked through `next`. Records that
// leave it are unlinked; the others keep their order.
// Our choice: neither the records nor their cursor handles are released when the
// library is unloaded. The entry point does nothing at detach, and destroying
// cursors there (under the loader lock, possibly during process exit) is not
// safe; the process's end releases them.
extern IconFrame* FrameCache;

// How many records the cache holds.
std::uint32_t CachedFrameCount();

// The cached record whose checksum, size and bytes equal `frame`'s (whose
// checksum and size are filled), or null. A record found counts as met now.
IconFrame* FindCachedFrame(const IconFrame* frame);

// Puts `frame` at the head of FrameCache, as met now. When the cache held
// kFrameCacheBound records, the one met least recently leaves it first and is
// returned (else null): the caller releases its cursor handle, then hands it to
// RetireFrame.
IconFrame* AddCachedFrame(IconFrame* frame);

// A read brackets its frames with these. A record that leaves the cache while a
// read that met it goes on may still be linked from that read's step tables: it
// is kept, marked retired, until EndFrameRead frees it; any other is freed at
// once.
void BeginFrameRead();
void EndFrameRead();
void RetireFrame(IconFrame* frame);
// True for a record that left the cache during the current read.
bool FrameRetired(const IconFrame* frame);

}  // namespace farimg
