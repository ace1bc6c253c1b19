#include "ani/icon_frame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/bytes.h"
#include "frame/checked_size.h"
#include "frame/path.h"

namespace farimg {

std::uint32_t FrameFileCounter = 0;

IconFrame* NewIconFrame(std::uint32_t size) {
    // Sized in 64 bits: on a 32-bit system a record for a size near 4 GiB would
    // otherwise wrap to a small block.
    std::size_t total;
    if (!FitsSize(1, size, sizeof(IconFrame), UINT64_MAX, &total)) return nullptr;
    return static_cast<IconFrame*>(std::calloc(1, total));
}

void FreeIconFrame(IconFrame* frame) { std::free(frame); }

IconFrame* ReadFrameBytes(ByteSource& source, std::uint64_t offset, std::uint32_t size) {
    // The size is the file's own field: a chunk that claims more than the file
    // holds would otherwise cost an allocation of up to 4 GiB before the read
    // that is bound to fail.
    if (offset > source.size || size > source.size - offset) return nullptr;
    IconFrame* frame = NewIconFrame(size);
    if (!frame) return nullptr;
    if (!ReadAt(source, offset, FrameBytes(frame), size)) {
        FreeIconFrame(frame);
        return nullptr;
    }
    frame->chunkSize = size;
    return frame;
}

std::uint32_t FrameChecksum(const std::uint8_t* bytes, std::uint32_t length) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < length; ++i) sum += bytes[i];
    return sum;
}

AniStep* NewAniStep() { return static_cast<AniStep*>(std::calloc(1, sizeof(AniStep))); }

void SetStepFrame(AniStep* step, IconFrame* frame) {
    if (frame) ++frame->referenceCount;
    step->frame = frame;
}

bool FormatFramePath(const char* folder, const char* aniPath, std::uint32_t counter, char* path) {
    // A path too long for the 256-byte name is skipped rather than cut, since a
    // cut name could be another frame's file (or another file altogether). It
    // is formatted in a larger buffer first, so that the length judged is the
    // normalised one.
    path[0] = '\0';
    char base[kFramePathSize];
    PathBaseName(aniPath, base, sizeof base);
    char formatted[2 * kPathSize + 32];
    int n = std::snprintf(formatted, sizeof formatted, "%s\\%s%04lu.cur", folder, base,
                          static_cast<unsigned long>(counter));
    if (n < 0 || n >= kPathSize) return false;
    NormalizePath(formatted);
    std::size_t length = std::strlen(formatted);
    if (length >= kFramePathSize) return false;
    std::memcpy(path, formatted, length + 1);
    return true;
}

std::uint16_t FrameEntryCount(const std::uint8_t* bytes, std::uint32_t size) {
    return size >= icon_dir::kHeadSize ? ReadU16(bytes + 4) : 0;
}

bool FrameIsIcon(const std::uint8_t* bytes) { return ReadU16(bytes + 2) == icon_dir::kTypeIcon; }

bool FrameHoldsDirectory(const std::uint8_t* bytes, std::uint32_t size) {
    if (size < icon_dir::kHeadSize) return false;
    std::uint64_t needed = icon_dir::kHeadSize + static_cast<std::uint64_t>(icon_dir::kEntrySize) * ReadU16(bytes + 4);
    return size >= needed;
}

std::uint32_t ResourceDirectorySize(std::uint16_t count) {
    return icon_dir::kHeadSize + icon_dir::kResourceEntrySize * static_cast<std::uint32_t>(count);
}

void BuildResourceDirectory(const std::uint8_t* bytes, std::uint8_t* directory, std::uint16_t* named) {
    using namespace icon_dir;
    std::memcpy(directory, bytes, kHeadSize);
    bool icon = FrameIsIcon(bytes);
    std::uint16_t count = ReadU16(bytes + 4);
    std::uint16_t n = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = bytes + kHeadSize + kEntrySize * k;
        // Our choice: the identifier is the low 16 bits of the image
        // offset, so an image at 65,536 or beyond cannot be named (its low bits
        // would name whatever lies at the wrapped offset). Its entry is left out,
        // and the system chooses among the images it can name; a frame with no
        // such image gets no cursor.
        std::uint32_t offset = ReadU32(entry + kImageOffset);
        if (offset > 0xFFFFu) continue;
        std::uint8_t* out = directory + kHeadSize + kResourceEntrySize * n++;
        if (icon) {
            out[0] = entry[kWidth];
            out[1] = entry[kHeight];
            out[2] = entry[kColourCount];
            out[3] = 0;
        } else {
            WriteU16(out, entry[kWidth]);
            WriteU16(out + 2, entry[kHeight]);
        }
        WriteU16(out + 4, 0);  // planes
        WriteU16(out + 6, 0);  // bit count
        WriteU32(out + 8, ReadU32(entry + kBytesInRes));
        WriteU16(out + 12, static_cast<std::uint16_t>(offset));
    }
    WriteU16(directory + 4, n);
    *named = n;
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, then the IHDR chunk: length, type, 13 bytes of fields, CRC.
constexpr std::uint32_t kPngHeadSize = 8 + 8 + 13 + 4;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRgb = 0, kBitFields = 3;

bool ValidBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

const char* ImageCheckText(ImageCheck check) {
    switch (check) {
        case ImageCheck::Usable: return "usable";
        case ImageCheck::TooShort: return "shorter than any image header";
        case ImageCheck::NestedAnimation: return "an animated cursor inside the frame";
        case ImageCheck::PngHeadCut: return "a PNG image without its whole header";
        case ImageCheck::HeaderSize: return "a bitmap header size other than 12 or at least 40";
        case ImageCheck::HeaderCut: return "a bitmap header cut by the frame's end";
        case ImageCheck::BitCount: return "a bit count other than 1, 4, 8, 16, 24 or 32";
        case ImageCheck::Compression: return "compressed bitmap rows";
        case ImageCheck::NoColourRow: return "a bitmap without a colour row or column";
        case ImageCheck::BitmapsCut: return "bitmaps cut by the frame's end";
    }
    return "?";
}

ImageCheck CheckFrameImage(const std::uint8_t* image, std::uint32_t length) {
    if (length >= 4 && std::memcmp(image, "RIFF", 4) == 0) return ImageCheck::NestedAnimation;
    if (length >= sizeof kPngSignature && std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0) {
        // The decoder is bounded by the length; only its header is read first.
        bool head = length >= kPngHeadSize && ReadU32(image + 8) == 0x0D000000u && std::memcmp(image + 12, "IHDR", 4) == 0;
        return head ? ImageCheck::Usable : ImageCheck::PngHeadCut;
    }
    if (length < kCoreHeaderSize) return ImageCheck::TooShort;

    std::uint32_t headerSize = ReadU32(image);
    std::uint64_t width = 0, bits = 0, tableEntry = 4, colours = 0, head = 0;
    std::int64_t height = 0;
    if (headerSize == kCoreHeaderSize) {
        width = ReadU16(image + 4);
        height = ReadU16(image + 6);
        bits = ReadU16(image + 10);
        tableEntry = 3;
        head = kCoreHeaderSize;
        if (!ValidBitCount(static_cast<std::uint32_t>(bits))) return ImageCheck::BitCount;
        colours = bits <= 8 ? 1u << bits : 0;
    } else {
        if (headerSize < kInfoHeaderSize) return ImageCheck::HeaderSize;
        if (length < kInfoHeaderSize) return ImageCheck::HeaderCut;
        std::int32_t signedWidth = ReadI32(image + 4);
        height = ReadI32(image + 8);
        bits = ReadU16(image + 14);
        std::uint32_t compression = ReadU32(image + 16);
        std::uint32_t used = ReadU32(image + 32);
        if (!ValidBitCount(static_cast<std::uint32_t>(bits))) return ImageCheck::BitCount;
        if (compression != kRgb && compression != kBitFields) return ImageCheck::Compression;
        // Our choice: a width below 1 is refused, as a height below 2 is. The
        // system divides by both (a width of 0 ends the process); a negative one
        // gives a cursor whose hot spot is negated. Icon and cursor images are
        // stored bottom-up, so a negative height is no image of the format.
        if (signedWidth < 1) return ImageCheck::NoColourRow;
        width = static_cast<std::uint32_t>(signedWidth);
        // Our choice: the colour table must be as large as the header says,
        // whatever the bit count (Wine takes up to 256 entries, or 2^bits when
        // the field is 0), so that no reading of the field goes past the frame.
        // The three masks follow a 40-byte header, and lie inside a larger one.
        colours = used ? used : (bits <= 8 ? 1u << bits : 0);
        std::uint64_t masks = compression == kBitFields ? 3 * 4 : 0;
        head = headerSize > kInfoHeaderSize + masks ? headerSize : kInfoHeaderSize + masks;
        if (head > length) return ImageCheck::HeaderCut;
    }
    // The height counts the colour rows and the mask rows: half of it is each.
    std::int64_t rows = height / 2;
    if (width < 1 || rows < 1) return ImageCheck::NoColourRow;
    std::uint64_t needed = head + colours * tableEntry;
    // Each part is checked against the length before the next one is added: no
    // part reaches 2^63 (width and rows are below 2^31, the table below 2^35),
    // so no sum wraps.
    if (needed > length) return ImageCheck::BitmapsCut;
    needed += PaddedRowsBytes(std::uint64_t{width} * bits, 4, static_cast<std::uint64_t>(rows));
    if (needed > length) return ImageCheck::BitmapsCut;
    needed += PaddedRowsBytes(width, 4, static_cast<std::uint64_t>(rows));
    return needed > length ? ImageCheck::BitmapsCut : ImageCheck::Usable;
}

bool PlanCursor(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t id, CursorPlan* plan) {
    using namespace icon_dir;
    plan->image = ImageCheck::Usable;
    // Nothing chosen, a chosen image outside the frame, or (for a cursor) one so
    // close to the start that no hot spot could precede it: no cursor.
    if (!FrameHoldsDirectory(bytes, size) || id == 0 || id >= size) return false;
    plan->icon = FrameIsIcon(bytes);
    plan->imageOffset = id;
    // The image, from its offset to the frame's end, must hold everything the
    // system will read of it.
    plan->image = CheckFrameImage(bytes + id, size - id);
    if (plan->image != ImageCheck::Usable) return false;
    if (plan->icon) {
        plan->hotSpotX = 16;
        plan->hotSpotY = 16;
        plan->length = size - id;
        return true;
    }
    std::uint16_t count = ReadU16(bytes + 4);
    if (id < 4 || count == 0) return false;
    const std::uint8_t* chosen = bytes + kHeadSize;  // the first entry when none matches
    for (std::uint32_t k = count; k-- > 0;) {
        const std::uint8_t* entry = bytes + kHeadSize + kEntrySize * k;
        if (ReadU32(entry + kImageOffset) == id) {
            chosen = entry;
            break;
        }
    }
    plan->hotSpotX = ReadU16(chosen + kPlanes);
    plan->hotSpotY = ReadU16(chosen + kBitCount);
    plan->length = size - id + 4;
    // A hot spot whose bytes spell "RIFF" would make the block an animated
    // cursor to the system.
    if (plan->hotSpotX == 0x4952 && plan->hotSpotY == 0x4646) {
        plan->image = ImageCheck::NestedAnimation;
        return false;
    }
    return true;
}

void FillCursorBlock(const std::uint8_t* bytes, const CursorPlan& plan, std::uint8_t* block) {
    std::uint32_t at = 0;
    if (!plan.icon) {
        WriteU16(block, plan.hotSpotX);
        WriteU16(block + 2, plan.hotSpotY);
        at = 4;
    }
    std::memcpy(block + at, bytes + plan.imageOffset, plan.length - at);
}

std::uint8_t* MakeCursorBlock(const std::uint8_t* bytes, std::uint32_t size, const ImageChooser& chooser,
                              CursorPlan* plan) {
    plan->image = ImageCheck::Usable;
    // A frame shorter than its own directory gets no cursor: its entries would
    // be read from beyond its bytes.
    if (!FrameHoldsDirectory(bytes, size)) return nullptr;

    bool icon = FrameIsIcon(bytes);
    std::uint32_t directorySize = ResourceDirectorySize(FrameEntryCount(bytes, size));
    auto* directory = static_cast<std::uint8_t*>(std::malloc(directorySize));
    if (!directory) return nullptr;
    std::uint16_t named = 0;
    BuildResourceDirectory(bytes, directory, &named);
    int chosen = named ? chooser.choose(chooser.context, directory, icon) : 0;
    std::free(directory);

    // The identifier is 16 bits wide; a choice outside that range names nothing.
    if (chosen <= 0 || chosen > 0xFFFF) return nullptr;
    if (!PlanCursor(bytes, size, static_cast<std::uint16_t>(chosen), plan)) return nullptr;
    auto* block = static_cast<std::uint8_t*>(std::malloc(plan->length));
    if (!block) return nullptr;
    FillCursorBlock(bytes, *plan, block);
    return block;
}

}  // namespace farimg
