// The frame layer's records and byte work: frame records (the cache of distinct
// frames is in frame_cache.h), step records, the icon/cursor directory arithmetic and the
// frame-file names. No windows.h here; the system calls are in ani_files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/riff.h"

namespace farimg {

// One distinct frame. The frame's bytes follow the record in the same block.
struct IconFrame {
    std::int32_t referenceCount;  // steps ever linked to the frame; never decreases
    IconFrame* next;              // next (older) record of FrameCache
    std::uint32_t checksum;       // FrameChecksum of the bytes
    void* cursor;                 // HICON made by CreateFrameCursor, or null
    std::uint16_t hotSpotX;
    std::uint16_t hotSpotY;
    std::uint32_t chunkId;    // "icon"
    std::uint32_t chunkSize;  // number of bytes that follow the record
    // The cache's own links (frame_cache.cpp).
    IconFrame* newer;         // previous record of FrameCache
    IconFrame* moreRecent;    // neighbours in the order the records were last met
    IconFrame* lessRecent;
    std::uint32_t metInRead;  // the read that met the record last
    bool retired;             // left the cache during the current read
};

inline std::uint8_t* FrameBytes(IconFrame* frame) {
    return reinterpret_cast<std::uint8_t*>(frame) + sizeof(IconFrame);
}
inline const std::uint8_t* FrameBytes(const IconFrame* frame) {
    return reinterpret_cast<const std::uint8_t*>(frame) + sizeof(IconFrame);
}

// A zero-filled record with room for `size` bytes, or null when it cannot be
// allocated (a size whose block would not fit in the address space included).
IconFrame* NewIconFrame(std::uint32_t size);
void FreeIconFrame(IconFrame* frame);
// Reads the `size` data bytes of an "icon" chunk at `offset` into a new record
// (its chunkSize set); null when they cannot all be read. A size larger than the
// bytes the file holds from `offset` on is refused before anything is allocated.
IconFrame* ReadFrameBytes(ByteSource& source, std::uint64_t offset, std::uint32_t size);

// Sum of the bytes, each 0 to 255, modulo 2^32.
std::uint32_t FrameChecksum(const std::uint8_t* bytes, std::uint32_t length);

// A display time and the frame it shows.
struct AniStep {
    std::uint32_t displayTime;  // sixtieths of a second
    IconFrame* frame;
};

// A zero-filled step record, or null.
AniStep* NewAniStep();
// Links `frame` (or none) to `step`, counting the link on the frame.
void SetStepFrame(AniStep* step, IconFrame* frame);

// Frame files: "<folder>\<base name of the ANI file><counter, 4 digits>.cur".
extern std::uint32_t FrameFileCounter;
constexpr std::size_t kFramePathSize = 256;  // terminator included
// Formats and normalises the frame file's path into `path` (kFramePathSize
// bytes). False, with `path` empty, when it would be longer than 255 characters.
bool FormatFramePath(const char* folder, const char* aniPath, std::uint32_t counter, char* path);

// Icon/cursor file layout of a frame's bytes.
namespace icon_dir {
constexpr std::uint32_t kHeadSize = 6;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kResourceEntrySize = 14;
constexpr std::uint16_t kTypeIcon = 1;
// Entry fields, from the start of an entry.
constexpr std::uint32_t kWidth = 0, kHeight = 1, kColourCount = 2, kPlanes = 4, kBitCount = 6,
                        kBytesInRes = 8, kImageOffset = 12;
}  // namespace icon_dir

// Entry count of a frame, 0 when it has no complete 6-byte head.
std::uint16_t FrameEntryCount(const std::uint8_t* bytes, std::uint32_t size);
// True when the frame is an icon (type 1); anything else is taken as a cursor.
bool FrameIsIcon(const std::uint8_t* bytes);
// True when the frame holds its whole directory: 6 bytes plus 16 per entry.
bool FrameHoldsDirectory(const std::uint8_t* bytes, std::uint32_t size);
// Size of the resource-style directory for the frame's entries.
std::uint32_t ResourceDirectorySize(std::uint16_t count);
// Writes the resource-style directory of a frame that holds its directory into
// `directory` (at most ResourceDirectorySize bytes): the frame's head, then one
// entry per image the 16-bit identifier can name (offset below 65,536), their
// number in *named and in the head's count.
void BuildResourceDirectory(const std::uint8_t* bytes, std::uint8_t* directory, std::uint16_t* named);

// What the system reads of an image handed to it to make a cursor, and why an
// image is not handed over. The system trusts the image's own fields: it reads
// a bitmap's header, colour table, masks and both bitmaps as the header sizes
// them, divides by the colour rows and the width, reads the PNG signature and
// header, and takes a block that begins with "RIFF" for an animated cursor of
// its own, all without looking at the length it is given.
enum class ImageCheck {
    Usable,           // a whole bitmap the system can make a cursor of, or a PNG
    TooShort,         // fewer bytes than the smallest bitmap header (12)
    NestedAnimation,  // begins with "RIFF": an animated cursor inside the frame
    PngHeadCut,       // the PNG signature without its whole IHDR chunk after it
    HeaderSize,       // a header size other than 12 or at least 40
    HeaderCut,        // the header runs past the image's end
    BitCount,         // not 1, 4, 8, 16, 24 or 32 bits per pixel
    Compression,      // anything but uncompressed rows (BI_RGB, BI_BITFIELDS)
    NoColourRow,      // a width below 1, or a height below 2: the height counts
                      // the mask, so half of it is the colour rows
    BitmapsCut,       // colour table, masks, colour or mask bitmap past the end
};
// Checks the `length` bytes of an image (what follows a cursor's hot spot, or
// an icon's whole block).
ImageCheck CheckFrameImage(const std::uint8_t* image, std::uint32_t length);
// Words for a refusal, for messages and test traces.
const char* ImageCheckText(ImageCheck check);

// What to hand the system for the entry the system chose, identified by `id`:
// bytes [imageOffset, size) of the frame, after the hot spot for a cursor.
struct CursorPlan {
    bool icon;
    std::uint16_t hotSpotX;
    std::uint16_t hotSpotY;
    std::uint32_t imageOffset;
    std::uint32_t length;  // bytes of the block handed over, hot spot included
    ImageCheck image;      // the image's check; Usable for every plan made
};
// False when no cursor can be made from the frame for `id` without reading
// outside it (see the definition); plan->image then says why when the image
// itself was refused.
bool PlanCursor(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t id, CursorPlan* plan);
// Writes the block `plan` describes (plan.length bytes) into `block`.
void FillCursorBlock(const std::uint8_t* bytes, const CursorPlan& plan, std::uint8_t* block);

// The system's choice of image from a resource-style directory of `named`
// entries: the identifier of the entry that suits the display, or 0.
struct ImageChooser {
    void* context;
    int (*choose)(void* context, std::uint8_t* directory, bool icon);
};
// The block to hand the system for the frame's chosen image, from std::malloc
// (the caller frees it), with its plan in *plan; null when the frame gives no
// cursor (no whole directory, no image the identifiers can name, nothing chosen,
// or a choice that PlanCursor refuses; plan->image says why when it refused the
// image, and is Usable otherwise).
std::uint8_t* MakeCursorBlock(const std::uint8_t* bytes, std::uint32_t size, const ImageChooser& chooser,
                              CursorPlan* plan);

}  // namespace farimg
