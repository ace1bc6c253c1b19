#include "ani/icon_frame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/bytes.h"
#include "frame/path.h"

namespace farimg {

std::uint32_t FrameFileCounter = 0;

IconFrame* NewIconFrame(std::uint32_t size) {
    // Sized in 64 bits: on a 32-bit system a record for a size near 4 GiB would
    // otherwise wrap to a small block.
    std::uint64_t total = static_cast<std::uint64_t>(sizeof(IconFrame)) + size;
    if (total > SIZE_MAX) return nullptr;
    return static_cast<IconFrame*>(std::calloc(1, static_cast<std::size_t>(total)));
}

void FreeIconFrame(IconFrame* frame) { std::free(frame); }

IconFrame* ReadFrameBytes(ChunkReader* reader, std::uint32_t size) {
    // The size is the file's own field: a chunk that claims more than the file
    // holds would otherwise cost an allocation of up to 4 GiB before the read
    // that is bound to fail.
    if (size > RemainingBytes(reader)) return nullptr;
    IconFrame* frame = NewIconFrame(size);
    if (!frame) return nullptr;
    if (!ReadExactly(reader, FrameBytes(frame), size)) {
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

bool PlanCursor(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t id, CursorPlan* plan) {
    using namespace icon_dir;
    // Nothing chosen, a chosen image outside the frame, or (for a cursor) one so
    // close to the start that no hot spot could precede it: no cursor.
    if (!FrameHoldsDirectory(bytes, size) || id == 0 || id >= size) return false;
    plan->icon = FrameIsIcon(bytes);
    plan->imageOffset = id;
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
