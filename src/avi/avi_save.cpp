// addWAVtoAVI: the first two streams of a WAV or AVI file saved into a new AVI
// file, video as it stands (no compressor), audio in its own format.
#include "avi/avi_save.h"

#include <cstring>

#include "avi/avi_files.h"
#include "avi/avi_open.h"
#include "avi/avi_save_keys.h"
#include "avi/avi_save_length.h"
#include "farimg.h"
#include "frame/file_source.h"
#include "frame/path.h"

namespace farimg {
namespace {

AviStreamTable AviStreams = {};

void SetVideoOptions(AVICOMPRESSOPTIONS* o) {
    o->dwFlags = AVICOMPRESSF_DATARATE | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
    o->fccHandler = 0;  // no compressor: frames are saved as they are
    o->dwQuality = static_cast<DWORD>(ICQUALITY_DEFAULT);
    o->dwKeyFrameEvery = 0xFFFFFFFFu;
    o->dwBytesPerSecond = 0;
    o->dwInterleaveEvery = 1;
}

void SetAudioOptions(PAVISTREAM stream, AVICOMPRESSOPTIONS* o) {
    o->dwFlags = AVICOMPRESSF_VALID;
    o->dwInterleaveEvery = 1;
    const LONG start = AVIStreamStart(stream);
    LONG size = 0;
    AVIStreamReadFormat(stream, start, nullptr, &size);
    o->cbFormat = static_cast<DWORD>(size);
    // The block is freed by AVISaveOptionsFree (GlobalFreePtr of lpFormat), so it
    // is movable global memory, locked for as long as the options hold it. When
    // it cannot be had, the save goes on with the size alone.
    //
    // The save reads lpFormat as a WAVEFORMATEX, cbSize included, whatever
    // cbFormat says. A PCM format is 16 bytes, without cbSize: a block of exactly
    // that size would have the save read two bytes past its end and copy them
    // into the new file as the format's cbSize (seen under Wine: a saved PCM
    // format claiming 3 extra bytes). The zero-filled block is therefore never
    // smaller than a WAVEFORMATEX, so such a cbSize reads as 0; cbFormat stays
    // the stream's own format size.
    if (size > 0) {
        SIZE_T blockSize = static_cast<SIZE_T>(size);
        if (blockSize < sizeof(WAVEFORMATEX)) blockSize = sizeof(WAVEFORMATEX);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockSize);
        if (block) o->lpFormat = GlobalLock(block);
        if (!o->lpFormat && block) GlobalFree(block);
    }
    if (o->lpFormat) AVIStreamReadFormat(stream, start, o->lpFormat, &size);
}

}  // namespace

AviStreamTable& StreamTable() { return AviStreams; }

void SetStreamOptions() {
    AviStreamTable& t = AviStreams;
    for (int i = 0; i < t.count; ++i) {
        AVISTREAMINFOA info = {};
        AVIStreamInfoA(t.streams[i], &info, sizeof info);
        t.optionPointers[i] = &t.options[i];
        AVICOMPRESSOPTIONS* o = &t.options[i];
        std::memset(o, 0, sizeof *o);
        o->fccType = info.fccType;
        if (info.fccType == streamtypeVIDEO) {
            SetVideoOptions(o);
        } else if (info.fccType == streamtypeAUDIO) {
            SetAudioOptions(t.streams[i], o);
        }
    }
}

void ReleaseStreamTable() {
    AviStreamTable& t = AviStreams;
    if (t.count > 0) AVISaveOptionsFree(t.count, t.optionPointers);
    for (int i = 0; i < t.count; ++i) {
        AVIStreamRelease(t.streams[i]);
        t.streams[i] = nullptr;
        t.optionPointers[i] = nullptr;
    }
    if (t.source) AVIFileRelease(t.source);
    t.source = nullptr;
    t.count = 0;
}

bool TakeFileStreams(const char* path) {
    PAVIFILE file = nullptr;
    // A file the structural check refuses is one that cannot be opened.
    if (OpenCheckedAviFile(&file, path, AviUse::Save) != AVIERR_OK) return false;
    ReleaseStreamTable();

    AviStreamTable& t = AviStreams;
    for (LONG k = 0;; ++k) {
        PAVISTREAM stream = nullptr;
        if (AVIFileGetStream(file, &stream, 0, k) != AVIERR_OK) break;
        if (t.count == kMaxSavedStreams) {
            // A third stream is not kept: taking stops there.
            AVIStreamRelease(stream);
            break;
        }
        t.streams[t.count++] = stream;
    }
    if (t.count == 0) {
        AVIFileRelease(file);
        return true;
    }
    t.source = file;
    SetStreamOptions();
    return true;
}

namespace {

bool WriteField(HANDLE file, std::uint64_t offset, std::uint32_t value) {
    BYTE field[4];
    for (int b = 0; b < 4; ++b) field[b] = static_cast<BYTE>(value >> (8 * b));
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteFile(file, field, 4, &written, nullptr) &&
           written == 4;
}

struct FieldWriter {
    HANDLE file;
    bool failed;
};

bool WriteFieldTo(void* context, std::uint64_t offset, std::uint32_t value) {
    auto* w = static_cast<FieldWriter*>(context);
    if (!WriteField(w->file, offset, value)) w->failed = true;
    return !w->failed;
}

// The fields of the saved file that Wine's AVI writer gets wrong, made right
// after the save. Each walk finds only fields that say otherwise than they
// should: a file that is right is not written to, and one laid out otherwise
// than the walks read is left as it was saved. False when the file cannot be
// opened or a needed correction cannot be written.
//
// - The length of an audio stream. Wine's writer counts it in writes, not in
//   samples: each AVIStreamWrite of the save (one per 64 KiB of samples) adds 1
//   to the stream's dwLength, so a 0.1 s clip is saved with a length of 1 and
//   AVIStreamRead gives back a single sample of it; its chunks and index hold
//   every sample. A stream's length counts samples (units of dwScale /
//   dwRate), as the source's does. So the dwLength of every audio stream with a
//   fixed sample size is made the samples its chunks hold.
// - The main header's dwMicroSecPerFrame, the time of one frame of the first
//   video stream: 1,000,000 * dwScale / dwRate. Wine's writer divides the other
//   way, 1,000,000 * dwRate / dwScale (15,000,000 for a 15 fps clip), and for a
//   file without video, where it has no scale, writes the -1 of a division by
//   zero (0xFFFFFFFF, 71 minutes a frame). A file without video has no frames:
//   it gets 0, the value of a header that gives no frame time, which readers
//   take as no frame rate rather than a wrong one.
// - The key-frame flags of the video frames in the index. Wine's reader
//   ignores the index's flags on "##dc" chunks and takes only a stream's first
//   such frame as a key frame, so from a source whose frames are "##dc" chunks
//   (ffmpeg's uncompressed and MJPEG clips, every frame a key frame) its save
//   writes the first frame as a "##db" key frame and every other as a "##dc"
//   chunk without AVIIF_KEYFRAME: a host looking for key frames finds only the
//   first. Each saved frame's flag is made its source frame's, as the source's
//   own index gives it. The chunk names are left as written: readers take
//   "##db" and "##dc" chunks alike as the stream's frames (ffmpeg writes its
//   uncompressed frames as "##dc"); Wine's reader, for its part, still takes
//   only the first of the saved "##dc" frames as a key frame (the frame export
//   copes with that).
bool CorrectSavedFile(const char* path, const char* sourcePath) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool done = false;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size)) {
        FileByteSource savedFile(&file, static_cast<std::uint64_t>(size.QuadPart));
        ByteSource& saved = savedFile.source;
        AviLengthFix fixes[kMaxSavedStreams + 1];
        int count = FindHeaderFixes(saved, fixes, kMaxSavedStreams + 1);
        if (count < 0) count = 0;
        done = true;
        // The source is read again through a handle of its own: the AVI
        // services have released it.
        HANDLE source = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER sourceSize;
        if (source != INVALID_HANDLE_VALUE && GetFileSizeEx(source, &sourceSize)) {
            FileByteSource in(&source, static_cast<std::uint64_t>(sourceSize.QuadPart));
            FieldWriter writer{file, false};
            FindKeyFrameFixes(in.source, saved, WriteFieldTo, &writer);
            done = !writer.failed;
        }
        if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
        for (int i = 0; done && i < count; ++i) done = WriteField(file, fixes[i].offset, fixes[i].length);
    }
    if (!CloseHandle(file)) done = false;
    return done;
}

}  // namespace

}  // namespace farimg

namespace farimg {
namespace {

// Wine's AVI writer checks none of its writes: on a full disk its save says
// done and leaves a file cut where the disk ran out (a 2 s clip saved as 8 KiB
// of headers and 0.05 s of sound, its RIFF claiming 14 KiB). A saved file is
// taken as written only when the structural check finds it whole: it holds its
// whole RIFF, its index, and every stream the samples it declares.
bool SavedFileIsWhole(const char* path) { return CheckAviPath(path, AviUse::Written) == AviFault::Accepted; }

// Whether the file handler that the system picks for `target`'s name takes
// every stream of the table. Wine 10's AVISaveVA never returns when it does not
// (a video stream saved into a name ending in ".wav": the WAV handler refuses to
// create the stream, and the save's loop then spins on); Wine 8 fails that save
// at once, as the system's services are documented to. So the handler is asked
// first, on a file of its own in the system's temporary folder with the same
// extension, which goes again at once: the destination is not touched.
bool HandlerTakesStreams(const char* target, const AviStreamTable& t) {
    char probe[kPathSize];
    if (!TempFileNamed(PathExtension(target), probe)) return true;
    PAVIFILE file = nullptr;
    // A handler that cannot even make the file leaves the answer to the save.
    if (AVIFileOpenA(&file, probe, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
        DeleteFileA(probe);
        return true;
    }
    bool takes = true;
    for (int i = 0; takes && i < t.count; ++i) {
        AVISTREAMINFOA info = {};
        PAVISTREAM stream = nullptr;
        takes = AVIStreamInfoA(t.streams[i], &info, sizeof info) == AVIERR_OK &&
                AVIFileCreateStreamA(file, &stream, &info) == AVIERR_OK;
        if (stream) AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    DeleteFileA(probe);
    return takes;
}

// Why AVISaveVA failed, as an error of the system.
DWORD SaveError(HRESULT saved) {
    const DWORD error = GetLastError();
    if (saved == AVIERR_UNSUPPORTED || saved == AVIERR_BADFORMAT) return ERROR_NOT_SUPPORTED;
    return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

// The save of the table's streams into `target`, made right and checked;
// ERROR_SUCCESS when the file is whole.
DWORD SaveInto(const char* target, const char* sourcePath) {
    AviStreamTable& t = StreamTable();
    const FileStamp before = StampOf(target);
    SetLastError(ERROR_SUCCESS);
    // No handler class: the system picks one from the file's name.
    const HRESULT saved = HandlerTakesStreams(target, t)
                              ? AVISaveVA(target, nullptr, nullptr, t.count, t.streams, t.optionPointers)
                              : AVIERR_UNSUPPORTED;
    DWORD error = saved == AVIERR_OK ? ERROR_SUCCESS : SaveError(saved);
    ReleaseStreamTable();
    // A saved file whose fields cannot be made right is a failed save.
    if (error == ERROR_SUCCESS && !CorrectSavedFile(target, sourcePath)) {
        error = GetLastError();
        if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
    }
    if (error == ERROR_SUCCESS && !SavedFileIsWhole(target)) error = ERROR_WRITE_FAULT;
    if (error == ERROR_SUCCESS) return error;
    RemoveFailedWrite(target, before);
    // Our choice: a save wants about as much room as its source file takes.
    WIN32_FILE_ATTRIBUTE_DATA source = {};
    GetFileAttributesExA(sourcePath, GetFileExInfoStandard, &source);
    return WriteFailure(target, error, (static_cast<unsigned long long>(source.nFileSizeHigh) << 32) |
                                           source.nFileSizeLow);
}

}  // namespace
}  // namespace farimg

extern "C" int WINAPI addWAVtoAVI(LPCSTR lpDestFile, LPCSTR lpSrcFile) {
    AVIFileInit();
    if (!farimg::TakeFileStreams(lpSrcFile)) {
        const DWORD error = GetLastError();
        AVIFileExit();
        SetLastError(error);
        return 0;
    }
    farimg::AviStreamTable& t = farimg::StreamTable();
    // A source without streams has nothing to save: the destination is not
    // touched and the call fails. (Wine's AVI reader does not open such a file
    // at all, so there TakeFileStreams has already failed.)
    DWORD error = ERROR_BAD_FORMAT;
    // The save is made into a file of its own beside the destination, which
    // takes the destination's place only once it is whole: a save that fails
    // leaves an older file of that name as it was. Where no such name fits,
    // the save goes into the destination itself.
    char beside[farimg::kPathSize];
    const bool separate = farimg::SaveFileBeside(lpDestFile, beside);
    if (t.count > 0) {
        error = farimg::SaveInto(separate ? beside : lpDestFile, lpSrcFile);
        if (error == ERROR_SUCCESS && separate && !MoveFileExA(beside, lpDestFile, MOVEFILE_REPLACE_EXISTING)) {
            error = GetLastError();
            if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
            DeleteFileA(beside);
        }
    } else {
        farimg::ReleaseStreamTable();
    }
    AVIFileExit();
    // The thread's last error tells the host why a save failed: ERROR_BAD_FORMAT
    // for a source the save cannot read, another for a destination that could
    // not be written. Only a save that succeeded counts as done.
    SetLastError(error);
    return error == ERROR_SUCCESS ? 1 : 0;
}
