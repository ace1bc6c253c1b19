// ReadANI and ReadOneANI, and the frame layer's system calls: the ANI file, the
// frame files in the temporary folder, and the icon services.
#include <cstdlib>

#include "ani/ani_frames.h"
#include "ani/ani_walk.h"
#include "ani/ani_walk_text.h"
#include "ani/frame_cache.h"
#include "farimg.h"
#include "frame/frame.h"
#include "frame/file_source.h"
#include "frame/refusal.h"
#include "frame/whole_file.h"

namespace farimg {

namespace {

// Writes the frame file for the frame-file counter's current value and gives 0,
// or the system's error when it is not written. It counts only when every
// byte reached the disk; a frame that cannot be written leaves no part of
// itself, the file of that name from an earlier read stays whole, and the name
// goes to the next frame.
DWORD WriteFrameFile(const char* folder, const char* aniPath, const IconFrame* frame) {
    char path[kFramePathSize];
    if (!FormatFramePath(folder, aniPath, FrameFileCounter, path)) return ERROR_FILENAME_EXCED_RANGE;
    DWORD error = ReplaceFileWhole(path, FrameBytes(frame), frame->chunkSize);
    if (!error) ++FrameFileCounter;
    return error;
}

}  // namespace

IconFrame* ReadIconFrame(ByteSource& source, std::uint64_t offset, std::uint32_t size, const char* aniPath,
                         const char* folder, BYTE** bytesOut, DWORD* lengthOut, DWORD* frameFileError) {
    IconFrame* frame = ReadFrameBytes(source, offset, size);
    if (!frame) return nullptr;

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

    if (!folder) {
        FreeIconFrame(frame);
        return nullptr;
    }
    // Written before the lookup: every "icon" chunk gets its own frame file.
    DWORD error = WriteFrameFile(folder, aniPath, frame);
    if (error && !*frameFileError) *frameFileError = error;

    frame->checksum = FrameChecksum(FrameBytes(frame), size);
    frame->chunkId = kIconId;
    if (IconFrame* cached = FindCachedFrame(frame)) {
        FreeIconFrame(frame);
        return cached;
    }
    // The record that makes room leaves with its handle before the new handle
    // is made, so the cache never holds more than its bound of handles.
    if (IconFrame* evicted = AddCachedFrame(frame)) {
        if (evicted->cursor) {
            HICON handle = static_cast<HICON>(evicted->cursor);
            if (FrameIsIcon(FrameBytes(evicted))) DestroyIcon(handle);
            else DestroyCursor(handle);
            evicted->cursor = nullptr;
        }
        RetireFrame(evicted);
    }
    frame->cursor = CreateFrameCursor(frame);
    return frame;
}

namespace {

int ChooseByDisplay(void*, std::uint8_t* directory, bool icon) {
    return LookupIconIdFromDirectory(directory, icon);
}

}  // namespace

HICON CreateFrameCursor(IconFrame* frame) {
    CursorPlan plan;
    std::uint8_t* block = MakeCursorBlock(FrameBytes(frame), frame->chunkSize, ImageChooser{nullptr, ChooseByDisplay}, &plan);
    if (!block) return nullptr;
    frame->hotSpotX = plan.hotSpotX;
    frame->hotSpotY = plan.hotSpotY;
    // CreateIconFromResource as the Ex form with its own default size, but
    // without LR_SHARED: Wine's CreateIconFromResource makes a shared handle,
    // which DestroyIcon and DestroyCursor leave alive, so a record leaving the
    // cache could never release its cursor. An unshared handle is the same
    // picture and can be destroyed everywhere.
    HICON handle = CreateIconFromResourceEx(block, plan.length, plan.icon, 0x30000, 0, 0, LR_DEFAULTSIZE);
    std::free(block);
    return handle;
}

namespace {

// What the walk's frame source needs for one read.
struct FrameRead {
    const char* aniPath;
    BYTE** bytesOut;  // copy-out mode when not null
    DWORD length;
    DWORD frameFileError;  // why the read's first unwritten frame file was not written
    // The temporary folder, looked up at the read's first frame file.
    enum class Folder { NotLooked, Found, None } folderState;
    char folder[kPathSize];
};

IconFrame* ReadFrameForWalk(void* context, ByteSource& source, std::uint64_t offset, std::uint32_t size) {
    auto* read = static_cast<FrameRead*>(context);
    if (!read->bytesOut && read->folderState == FrameRead::Folder::NotLooked)
        read->folderState = FindTempFolder(read->folder) ? FrameRead::Folder::Found : FrameRead::Folder::None;
    const char* folder = read->folderState == FrameRead::Folder::Found ? read->folder : nullptr;
    return ReadIconFrame(source, offset, size, read->aniPath, folder, read->bytesOut, &read->length,
                         &read->frameFileError);
}

// Whether a read that ended so refused the file. A frame the frame layer
// did not take because the library's key is missing (no folder for the frame
// files) is no fault of the file.
bool FileRefused(AniWalkEnd end, const FrameRead& read) {
    if (!AniWalkRefused(end)) return false;
    // The frame layer looked the folder up before the frame it did not take.
    return end != AniWalkEnd::FrameUnread || read.bytesOut || read.folderState == FrameRead::Folder::Found;
}

// The read of the file at `path`; a refused file is recorded as the last
// refusal, with the reason.
AniWalkEnd ReadAniFile(const char* path, AniWalkMode mode, FrameRead* read) {
    FrameFileCounter = 0;
    AniWalkEnd end = AniWalkEnd::Unopened;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        if (GetFileSizeEx(file, &size)) {
            FileByteSource bytes(&file, static_cast<std::uint64_t>(size.QuadPart));
            end = WalkAni(bytes.source, mode, AniFrameSource{read, ReadFrameForWalk});
        }
        CloseHandle(file);
    }
    if (FileRefused(end, *read)) RecordRefusal(path, AniWalkEndText(end));
    return end;
}

}  // namespace

}  // namespace farimg

// Both readers leave the thread's last error at 0 when every frame file they
// were to write was written, and otherwise at the system's error for the first
// one that was not (ERROR_FILENAME_EXCED_RANGE for a name too long): the
// count alone cannot tell a frame file that was not written from a frame that
// is not there.
extern "C" DWORD WINAPI ReadANI(DWORD, LPCSTR lpFileName) {
    farimg::FrameRead read{lpFileName, nullptr, 0, 0, farimg::FrameRead::Folder::NotLooked, {}};
    farimg::AniWalkEnd end = farimg::ReadAniFile(lpFileName, farimg::AniWalkMode::AllFrames, &read);
    SetLastError(read.frameFileError);
    return end == farimg::AniWalkEnd::Ended ? farimg::FrameFileCounter : 0;
}

extern "C" DWORD WINAPI ReadOneANI(DWORD, LPCSTR lpFileName, LPBYTE* lplpFrame) {
    farimg::FrameRead read{lpFileName, lplpFrame, 0, 0, farimg::FrameRead::Folder::NotLooked, {}};
    farimg::AniWalkEnd end = farimg::ReadAniFile(lpFileName, farimg::AniWalkMode::FirstFrame, &read);
    SetLastError(read.frameFileError);
    if (end == farimg::AniWalkEnd::FirstFrameRead) return lplpFrame ? read.length : 0;
    if (end == farimg::AniWalkEnd::Ended) return 1;
    return 0;
}
