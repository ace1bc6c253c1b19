// The key-frame flags of the index of an AVI file written by the save, against
// those of the file it was saved from. No windows.h here: this builds natively
// too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "avi/avi_check.h"

namespace farimg {

// The streams whose key frames are compared: the save keeps the first two.
constexpr int kKeyFrameStreams = 2;

// Takes one rewrite of a 32-bit field of the saved file: its file offset and
// the value it should hold. False stops the walk.
using AviFieldSink = bool (*)(void* context, std::uint64_t offset, std::uint32_t value);

// Sends to `sink` every dwFlags of the saved file's idx1 whose key-frame bit
// differs from the source's entry for the same frame (video streams among the
// first kKeyFrameStreams, paired in index order; streams whose frame counts
// differ are left alone). Returns how many, or -1 when the saved file is no RIFF
// AVI with a header list, a read fails or `sink` says false.
int FindKeyFrameFixes(ByteSource& source, ByteSource& saved, AviFieldSink sink, void* context);
// The same over files held in memory.
int FindKeyFrameFixesInBytes(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* saved,
                             std::size_t savedSize, AviFieldSink sink, void* context);

}  // namespace farimg
