// The four-character codes of the RIFF files the library reads: the RIFF
// layer's own, the AVI and WAV forms', and the animated cursor's.
#pragma once

#include <cstdint>

#include "frame/bytes.h"

namespace farimg {

// RIFF
constexpr std::uint32_t kRiffId = FourCC("RIFF"), kListId = FourCC("LIST"), kJunkId = FourCC("JUNK");
// AVI and WAV
constexpr std::uint32_t kAviId = FourCC("AVI "), kWaveId = FourCC("WAVE");
constexpr std::uint32_t kHdrlId = FourCC("hdrl"), kAvihId = FourCC("avih"), kStrlId = FourCC("strl");
constexpr std::uint32_t kStrhId = FourCC("strh"), kStrfId = FourCC("strf"), kIndxId = FourCC("indx");
constexpr std::uint32_t kMoviId = FourCC("movi"), kRecId = FourCC("rec "), kIdx1Id = FourCC("idx1");
constexpr std::uint32_t kVidsId = FourCC("vids"), kAudsId = FourCC("auds");
constexpr std::uint32_t kFmtId = FourCC("fmt "), kDataId = FourCC("data");
// Animated cursors
constexpr std::uint32_t kAconId = FourCC("ACON"), kAnihId = FourCC("anih"), kRateId = FourCC("rate");
constexpr std::uint32_t kSeqId = FourCC("seq "), kFramId = FourCC("fram"), kIconId = FourCC("icon");
constexpr std::uint32_t kInfoId = FourCC("INFO"), kInamId = FourCC("INAM"), kIartId = FourCC("IART");

}  // namespace farimg
