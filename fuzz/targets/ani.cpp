// The ANI chunk walk and the icon-directory arithmetic of its frames: the input
// is an ANI file, read as ReadANI and ReadOneANI read it, through the shared
// RIFF reader over memory (the file reader reads at offsets the same way).
#include <cstring>

#include "ani/ani_walk.h"
#include "ani/ani_walk_text.h"
#include "ani/icon_frame.h"
#include "frame/bytes.h"
#include "frame/riff.h"
#include "../fuzz_target.h"

namespace {

// The frames one walk made; the harness keeps no cache, so that memory stays
// bounded over millions of inputs.
struct Frames {
    farimg::IconFrame* list[4096];
    std::size_t count;
    std::size_t inputSize;
};

std::uint32_t ReadSums = 0;

// Stands in for the system's choice: one of the entries the directory names,
// picked by the frame's own bytes.
int ChooseNamed(void* context, std::uint8_t* directory, bool) {
    const auto* frame = static_cast<const farimg::IconFrame*>(context);
    std::uint16_t named = farimg::ReadU16(directory + 4);
    FUZZ_CHECK(named > 0);
    std::uint32_t k = frame->checksum % named;
    const std::uint8_t* entry = directory + farimg::icon_dir::kHeadSize + farimg::icon_dir::kResourceEntrySize * k;
    return farimg::ReadU16(entry + 12);
}

// Reads the block as the system reads it to make a cursor, straight from the
// block's bytes and without looking at its length: the image's header, colour
// table (up to 256 entries), masks, colour rows and mask rows, or the PNG
// signature and header. A block that holds less faults under AddressSanitizer
// (the block is its own allocation); the result, a sum of every byte read,
// keeps the reads from being left out.
std::uint32_t ReadAsTheSystemDoes(const std::uint8_t* block, bool icon) {
    const std::uint8_t* image = block + (icon ? 0 : 4);
    std::uint32_t sum = 0;
    auto take = [&](std::uint64_t from, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) sum += image[from + i];
    };
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bool isPng = true;
    for (int i = 0; i < 8 && isPng; ++i) isPng = image[i] == png[i];
    if (isPng) {
        take(8, 8 + 13 + 4);
        return sum;
    }
    std::uint32_t headerSize = farimg::ReadU32(image);
    std::uint64_t width, bits, colours, entry, rows, head;
    if (headerSize == 12) {
        width = farimg::ReadU16(image + 4);
        rows = farimg::ReadU16(image + 6) / 2;
        bits = farimg::ReadU16(image + 10);
        colours = bits <= 8 ? 1u << bits : 0;
        entry = 3;
        head = 12;
    } else {
        width = farimg::ReadU32(image + 4);
        rows = farimg::ReadU32(image + 8) / 2;
        bits = farimg::ReadU16(image + 14);
        std::uint32_t used = farimg::ReadU32(image + 32);
        colours = used ? (used < 256 ? used : 256) : (bits <= 8 ? 1u << bits : 0);
        entry = 4;
        head = farimg::ReadU32(image + 16) == 3 && headerSize == 40 ? 52 : headerSize;
    }
    FUZZ_CHECK(width >= 1 && rows >= 1);  // the system divides by both
    std::uint64_t colourRow = (width * bits + 31) / 32 * 4, maskRow = (width + 31) / 32 * 4;
    take(0, head + colours * entry);
    take(head + colours * entry + colourRow * rows + maskRow * rows - 1, 1);  // the last mask byte
    return sum;
}

farimg::IconFrame* ReadFrame(void* context, farimg::ByteSource& source, std::uint64_t offset,
                             std::uint32_t size) {
    auto* frames = static_cast<Frames*>(context);
    farimg::IconFrame* frame = farimg::ReadFrameBytes(source, offset, size);
    if (!frame) return nullptr;
    FUZZ_CHECK(frame->chunkSize == size && size <= frames->inputSize);
    frame->checksum = farimg::FrameChecksum(farimg::FrameBytes(frame), size);

    // The frame's cursor block, as CreateFrameCursor makes it for the system.
    farimg::CursorPlan plan;
    std::uint8_t* block =
        farimg::MakeCursorBlock(farimg::FrameBytes(frame), size, farimg::ImageChooser{frame, ChooseNamed}, &plan);
    if (block) {
        FUZZ_CHECK(plan.imageOffset < size);
        FUZZ_CHECK(plan.length == size - plan.imageOffset + (plan.icon ? 0 : 4));
        // The block ends with the image's bytes, up to the frame's end.
        FUZZ_CHECK(std::memcmp(block + plan.length - (size - plan.imageOffset),
                               farimg::FrameBytes(frame) + plan.imageOffset, size - plan.imageOffset) == 0);
        FUZZ_CHECK(plan.image == farimg::ImageCheck::Usable);
        // Nothing the system would take for an animated cursor of its own.
        FUZZ_CHECK(std::memcmp(block, "RIFF", 4) != 0);
        FUZZ_CHECK(plan.icon || std::memcmp(block + 4, "RIFF", 4) != 0);
        ReadSums += ReadAsTheSystemDoes(block, plan.icon);
        std::free(block);
    }

    if (frames->count == sizeof frames->list / sizeof frames->list[0]) {
        farimg::FreeIconFrame(frame);
        return nullptr;  // as a frame that cannot be allocated
    }
    frames->list[frames->count++] = frame;
    return frame;
}

void Walk(const std::uint8_t* data, std::size_t size, farimg::AniWalkMode mode) {
    // Each input starts from the same module state, so that a report reproduces.
    farimg::AniHeader = farimg::AniHeaderFields{};
    std::memset(farimg::AniTitle, 0, sizeof farimg::AniTitle);
    std::memset(farimg::AniAuthor, 0, sizeof farimg::AniAuthor);

    farimg::ByteSource source = farimg::MemorySource(data, size);
    static Frames frames;
    frames.count = 0;
    frames.inputSize = size;
    farimg::AniWalkEnd end = farimg::WalkAni(source, mode, farimg::AniFrameSource{&frames, ReadFrame});
    // Every end the walk gives has its sentence; the walk never ends as a read
    // that could not open its file.
    FUZZ_CHECK(std::strcmp(farimg::AniWalkEndText(end), "the file is refused") != 0);
    FUZZ_CHECK(end != farimg::AniWalkEnd::Unopened);

    if (end == farimg::AniWalkEnd::Ended) {
        // One step record per step, never more steps than the file has bytes.
        FUZZ_CHECK(farimg::LastAniSteps.count <= size);
        for (std::uint32_t j = 0; j < farimg::LastAniSteps.count; ++j) {
            const farimg::IconFrame* shown = farimg::LastAniSteps.steps[j]->frame;
            bool known = shown == nullptr;
            for (std::size_t k = 0; k < frames.count && !known; ++k) known = frames.list[k] == shown;
            FUZZ_CHECK(known);
        }
    }
    farimg::ReleaseAniSteps();
    for (std::size_t k = 0; k < frames.count; ++k) farimg::FreeIconFrame(frames.list[k]);
}

}  // namespace

extern "C" int Fuzz_ani(const std::uint8_t* data, std::size_t size) {
    Walk(data, size, farimg::AniWalkMode::AllFrames);
    Walk(data, size, farimg::AniWalkMode::FirstFrame);
    return 0;
}
