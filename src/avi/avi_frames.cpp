// Frame rate, multiplier, count and the per-frame texts of the AVI frame export.
#include "avi/avi_frames.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "frame/bytes.h"
#include "frame/path.h"

namespace farimg {
namespace {

constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint32_t kRgb = 0, kBitfields = 3;

}  // namespace

std::int32_t FrameRateHundredths(std::uint32_t rate, std::uint32_t scale) {
    const auto signedScale = static_cast<std::int32_t>(scale);
    if (signedScale == 0) return 0;
    double hundredths = static_cast<double>(rate) / static_cast<double>(signedScale) * 100.0;
    // A rate of up to 2^32 over a scale of 1 gives more than 32 bits can hold,
    // and converting such a double to an integer is undefined. Such rates are
    // far outside every band of the multiplier, so they saturate instead.
    if (hundredths >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (hundredths <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(hundredths);  // truncates toward zero
}

std::int32_t FrameMultiplier(std::int32_t r) {
    // The bounds are exclusive on both sides: 950 and 1010 themselves take 1.
    if (r > 950 && r < 1010) return 3;
    if (r > 1150 && r < 1275) return 2;
    if (r > 1450 && r < 1550) return 2;
    return 1;
}

std::int32_t FrameCount(std::uint32_t length, std::int32_t multiplier) {
    // 32-bit arithmetic that wraps, as the progress bar's 16-bit bound does.
    return static_cast<std::int32_t>(length * static_cast<std::uint32_t>(multiplier));
}

std::int32_t StreamFrameOf(std::int32_t index, std::int32_t multiplier) {
    if (multiplier <= 1) return index;
    const std::int64_t i = index, m = multiplier;
    return static_cast<std::int32_t>(i >= 0 ? i / m : -((-i - 1) / m) - 1);
}

FrameWalk PlanFrameWalk(std::int32_t first, std::int32_t end, std::int32_t count) {
    if (first == -1 && end == -1) return {0, count, 0};
    return {first, end, first};
}

bool FormatFrameFileName(const char* folder, std::int32_t number, char* out) {
    int n = std::snprintf(out, kPathSize, "%s\\%d.bmp", folder, static_cast<int>(number));
    // A cut name would name some other file: such a frame is not written.
    if (n < 0 || n >= kPathSize) {
        out[0] = '\0';
        return false;
    }
    NormalizePath(out);
    return true;
}

void FormatFrameStatus(std::int32_t index, std::int32_t count, char* out) {
    std::snprintf(out, kStatusTextSize, "Lecture frame #%d / %d", static_cast<int>(index),
                  static_cast<int>(count));
}

std::uint64_t UncompressedFrameBytes(const std::uint8_t* format, std::size_t size) {
    if (size < kBitmapInfoSize) return 0;
    const std::uint32_t compression = ReadU32(format + 16);
    if (compression != kRgb && compression != kBitfields) return 0;
    const std::int64_t width = ReadI32(format + 4), height = ReadI32(format + 8);
    const std::uint64_t bits = ReadU16(format + 14);
    if (width <= 0) return 0;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    return (bits * static_cast<std::uint64_t>(width) + 31) / 32 * 4 * rows;
}

FrameChunk ClassifyFrameChunk(std::uint64_t chunkBytes, std::uint64_t frameBytes) {
    if (chunkBytes >= frameBytes) return FrameChunk::Whole;
    return chunkBytes == 0 ? FrameChunk::Dropped : FrameChunk::Short;
}

bool DecodedAsStored(const std::uint8_t* decoded, const std::uint8_t* format) {
    return ReadI32(decoded + 4) == ReadI32(format + 4) && ReadI32(decoded + 8) == ReadI32(format + 8) &&
           ReadU16(decoded + 14) == ReadU16(format + 14) && ReadU32(decoded + 16) == ReadU32(format + 16);
}

std::uint64_t PackedDibBytes(const std::uint8_t* header, std::uint64_t pixelBytes) {
    const std::uint32_t size = ReadU32(header), bits = ReadU16(header + 14), used = ReadU32(header + 32);
    std::uint64_t entries = used ? used : (bits >= 1 && bits <= 8 ? 1u << bits : 0u);
    if (ReadU32(header + 16) == kBitfields && size == kBitmapInfoSize) entries += 3;
    return size + 4 * entries + pixelBytes;
}

std::uint32_t CappedTableEntries(const std::uint8_t* header) {
    const std::uint32_t bits = ReadU16(header + 14), used = ReadU32(header + 32);
    if (bits < 1 || bits > 8) return 0;
    const std::uint32_t most = 1u << bits;
    return used > most ? most : 0;
}

std::uint64_t CappedFrameBytes(const std::uint8_t* header, std::uint64_t pixelBytes) {
    return static_cast<std::uint64_t>(ReadU32(header)) + 4ull * CappedTableEntries(header) + pixelBytes;
}

void CapFrameTable(const std::uint8_t* decoded, std::uint64_t pixelBytes, std::uint8_t* out) {
    const std::uint32_t size = ReadU32(decoded), entries = CappedTableEntries(decoded);
    const std::uint64_t storedTable = 4ull * ReadU32(decoded + 32);
    std::memcpy(out, decoded, size);
    WriteU32(out + 32, entries);  // biClrUsed
    std::memcpy(out + size, decoded + size, 4ull * entries);
    std::memcpy(out + size + 4ull * entries, decoded + size + storedTable, static_cast<std::size_t>(pixelBytes));
}

}  // namespace farimg
