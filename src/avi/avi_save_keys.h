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

// For each of the first kKeyFrameStreams streams that is a video stream
// ("vids") in both files, the frame entries of the idx1 indexes ("NNdb" and
// "NNdc" of stream NN, in index order) are paired one to one: the AVIIF_KEYFRAME
// bit of each saved entry's dwFlags should be that of the source's entry. Every
// saved entry whose bit differs goes to `sink` as its dwFlags offset and its
// dwFlags with the bit made the source's (other bits kept). A stream whose
// files hold different numbers of frame entries is left alone, as is every
// stream when the source has no whole index (or is not a RIFF AVI: a WAV file)
// since then it tells no key frames. Returns how many rewrites went to `sink`,
// or -1 when the saved file cannot be read as a RIFF AVI with a header list, or
// a read fails, or `sink` says false.
int FindKeyFrameFixes(ByteSource& source, ByteSource& saved, AviFieldSink sink, void* context);
// The same over files held in memory.
int FindKeyFrameFixesInBytes(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* saved,
                             std::size_t savedSize, AviFieldSink sink, void* context);

}  // namespace farimg
