// The ANI chunk walk and the icon-directory arithmetic of its frames: the input
// is an ANI file, read as ReadANI and ReadOneANI read it, through a reader over
// memory that behaves as the file reader does (moves past the end succeed, the
// next read then finds the end).
#include <cstring>

#include "ani/ani_walk.h"
#include "ani/icon_frame.h"
#include "frame/bytes.h"
#include "../fuzz_target.h"

namespace {

struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t position;
};

bool Read(void* context, void* destination, std::uint32_t size, std::uint32_t* got) {
    auto* file = static_cast<MemoryFile*>(context);
    std::uint64_t left = file->position < file->size ? file->size - file->position : 0;
    std::uint32_t n = size < left ? size : static_cast<std::uint32_t>(left);
    if (n) std::memcpy(destination, file->data + file->position, n);
    file->position += n;
    *got = n;
    return true;
}

bool Skip(void* context, std::uint32_t distance) {
    static_cast<MemoryFile*>(context)->position += distance;
    return true;
}

std::uint64_t Remaining(void* context) {
    auto* file = static_cast<MemoryFile*>(context);
    return file->position < file->size ? file->size - file->position : 0;
}

// The frames one walk made; the harness keeps no cache, so that memory stays
// bounded over millions of inputs.
struct Frames {
    farimg::IconFrame* list[4096];
    std::size_t count;
    std::size_t inputSize;
};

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

farimg::IconFrame* ReadFrame(void* context, farimg::ChunkReader* reader, std::uint32_t size) {
    auto* frames = static_cast<Frames*>(context);
    farimg::IconFrame* frame = farimg::ReadFrameBytes(reader, size);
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

    MemoryFile file{data, size, 0};
    farimg::ChunkReader reader{&file, Read, Skip, Remaining};
    static Frames frames;
    frames.count = 0;
    frames.inputSize = size;
    farimg::AniWalkEnd end = farimg::WalkAni(&reader, mode, farimg::AniFrameSource{&frames, ReadFrame});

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
