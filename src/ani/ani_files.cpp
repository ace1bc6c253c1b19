// ReadANI and ReadOneANI, and the frame layer's system calls: the ANI file, the
// frame files in the temporary folder, and the icon services.
#include <cstdlib>

#include "ani/ani_frames.h"
#include "ani/ani_walk.h"
#include "farimg.h"
#include "frame/frame.h"

namespace farimg {

namespace {

bool ReadFromFile(void* context, void* destination, std::uint32_t size, std::uint32_t* got) {
    *got = 0;
    if (size == 0) return true;
    DWORD read = 0;
    BOOL ok = ReadFile(*static_cast<HANDLE*>(context), destination, size, &read, nullptr);
    *got = read;
    return ok != FALSE;
}

bool SkipInFile(void* context, std::uint32_t distance) {
    // SetFilePointer's 32-bit distance is signed; the 64-bit form keeps every
    // unsigned 32-bit move a forward one.
    LARGE_INTEGER move;
    move.QuadPart = distance;
    return SetFilePointerEx(*static_cast<HANDLE*>(context), move, nullptr, FILE_CURRENT) != FALSE;
}

// Writes the frame file for the frame-file counter's current value. It counts
// only when the file was created and every byte written; a file that could
// not be written whole stays as it is, and its name goes to the next frame.
void WriteFrameFile(const char* folder, const char* aniPath, const IconFrame* frame) {
    char path[kFramePathSize];
    if (!FormatFramePath(folder, aniPath, FrameFileCounter, path)) return;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    BOOL ok = frame->chunkSize == 0 ||
              WriteFile(file, FrameBytes(frame), frame->chunkSize, &written, nullptr);
    CloseHandle(file);
    if (ok && written == frame->chunkSize) ++FrameFileCounter;
}

}  // namespace

ChunkReader FileChunkReader(HANDLE* file) { return ChunkReader{file, ReadFromFile, SkipInFile}; }

IconFrame* ReadIconFrame(ChunkReader* reader, std::uint32_t size, const char* aniPath, BYTE** bytesOut,
                         DWORD* lengthOut) {
    IconFrame* frame = NewIconFrame(size);
    if (!frame) return nullptr;
    if (!ReadExactly(reader, FrameBytes(frame), size)) {
        FreeIconFrame(frame);
        return nullptr;
    }

    if (bytesOut) {
        // The host frees this with HeapFree on GetProcessHeap(): no export of
        // the library releases it, so it must not come from a private heap.
        auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
        if (copy) {
            CopyMemory(copy, FrameBytes(frame), size);
            *bytesOut = copy;
            *lengthOut = size;
        }
        FreeIconFrame(frame);
        return nullptr;
    }

    char folder[kPathSize];
    if (!FindTempFolder(folder)) {
        FreeIconFrame(frame);
        return nullptr;
    }
    frame->chunkSize = size;
    // Written before the lookup: every "icon" chunk gets its own frame file.
    WriteFrameFile(folder, aniPath, frame);

    frame->checksum = FrameChecksum(FrameBytes(frame), size);
    frame->chunkId = kIconId;
    if (IconFrame* cached = FindCachedFrame(frame)) {
        FreeIconFrame(frame);
        return cached;
    }
    frame->cursor = CreateFrameCursor(frame);
    AddCachedFrame(frame);
    return frame;
}

HICON CreateFrameCursor(IconFrame* frame) {
    const std::uint8_t* bytes = FrameBytes(frame);
    std::uint32_t size = frame->chunkSize;
    // A frame shorter than its own directory gets no cursor: its entries would
    // be read from beyond its bytes.
    if (!FrameHoldsDirectory(bytes, size)) return nullptr;

    bool icon = FrameIsIcon(bytes);
    std::uint32_t directorySize = ResourceDirectorySize(FrameEntryCount(bytes, size));
    auto* directory = static_cast<std::uint8_t*>(std::malloc(directorySize));
    if (!directory) return nullptr;
    std::uint16_t named = 0;
    BuildResourceDirectory(bytes, directory, &named);
    int chosen = named ? LookupIconIdFromDirectory(directory, icon) : 0;
    std::free(directory);

    CursorPlan plan;
    if (!PlanCursor(bytes, size, static_cast<std::uint16_t>(chosen), &plan)) return nullptr;
    frame->hotSpotX = plan.hotSpotX;
    frame->hotSpotY = plan.hotSpotY;

    auto* block = static_cast<std::uint8_t*>(std::malloc(plan.length));
    if (!block) return nullptr;
    FillCursorBlock(bytes, plan, block);
    HICON handle = CreateIconFromResource(block, plan.length, icon, 0x30000);
    std::free(block);
    return handle;
}

namespace {

// What the walk's frame source needs for one read.
struct FrameRead {
    const char* aniPath;
    BYTE** bytesOut;  // copy-out mode when not null
    DWORD length;
};

IconFrame* ReadFrameForWalk(void* context, ChunkReader* reader, std::uint32_t size) {
    auto* read = static_cast<FrameRead*>(context);
    return ReadIconFrame(reader, size, read->aniPath, read->bytesOut, &read->length);
}

AniWalkEnd ReadAniFile(const char* path, AniWalkMode mode, FrameRead* read) {
    FrameFileCounter = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return AniWalkEnd::Failed;
    ChunkReader reader = FileChunkReader(&file);
    AniWalkEnd end = WalkAni(&reader, mode, AniFrameSource{read, ReadFrameForWalk});
    CloseHandle(file);
    return end;
}

}  // namespace

}  // namespace farimg

extern "C" DWORD WINAPI ReadANI(DWORD, LPSTR lpFileName) {
    farimg::FrameRead read{lpFileName, nullptr, 0};
    if (farimg::ReadAniFile(lpFileName, farimg::AniWalkMode::AllFrames, &read) != farimg::AniWalkEnd::Ended)
        return 0;
    return farimg::FrameFileCounter;
}

extern "C" DWORD WINAPI ReadOneANI(DWORD, LPSTR lpFileName, LPBYTE* lplpFrame) {
    farimg::FrameRead read{lpFileName, lplpFrame, 0};
    switch (farimg::ReadAniFile(lpFileName, farimg::AniWalkMode::FirstFrame, &read)) {
        case farimg::AniWalkEnd::FirstFrameRead: return lplpFrame ? read.length : 0;
        case farimg::AniWalkEnd::Ended: return 1;
        case farimg::AniWalkEnd::Failed: break;
    }
    return 0;
}
