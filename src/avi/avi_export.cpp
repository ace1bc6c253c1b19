// AVItoBMP: the frames of an AVI file's first video stream as numbered BMP files
// in the temporary folder, with progress in a dialog of the host.
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <cstdlib>
#include <cstring>

#include "avi/avi_files.h"
#include "avi/avi_frames.h"
#include "avi/avi_open.h"
#include "farimg.h"
#include "frame/frame.h"

namespace {

constexpr int kStatusItem = 233;
constexpr int kProgressItem = 1262;

constexpr char kTitle[] = "Farandole";
constexpr char kCannotOpen[] = "Impossible d'ouvrir le fichier!";
// Single-byte text of code page 1252: 0xE9 is e acute.
constexpr char kNoDecompressor[] = "Impossible de trouver le d\xE9" "compresseur ad\xE9" "quat!";

void ShowError(HWND dialog, const char* text) { MessageBoxA(dialog, text, kTitle, MB_ICONERROR); }

// Writes one frame file; the BMP writer leaves no part of a file it could not
// write whole. The failure's error is kept in `*failure` (the first one only)
// for the host.
bool WriteFrameFile(LPBITMAPINFOHEADER dib, const char* name, DWORD* failure) {
    SetLastError(ERROR_SUCCESS);
    if (SaveDIB_fromLPBI(dib, name) == 0) return true;
    const DWORD error = GetLastError();
    // A BMP file: its 14-byte file header, then the packed DIB.
    const auto* header = reinterpret_cast<const std::uint8_t*>(dib);
    std::uint64_t pixels = farimg::UncompressedFrameBytes(header, sizeof(BITMAPINFOHEADER));
    if (pixels == 0) pixels = dib->biSizeImage;
    const std::uint64_t needed = 14 + farimg::PackedDibBytes(header, pixels);
    if (*failure == ERROR_SUCCESS) *failure = farimg::WriteFailure(name, error, needed);
    return false;
}

// What the walk keeps of the stream: its format, when it is uncompressed, and
// the last frame written, which a dropped frame repeats.
struct FrameWalkState {
    std::uint8_t* format;       // the stream's format (null: a compressed stream)
    std::size_t formatBytes;    // its size
    std::uint64_t frameBytes;   // the bytes of one whole frame of it
    std::uint8_t* previous;     // a copy of the last packed DIB written, or null
    std::uint8_t* capped;       // the frame with its colour table cut, or null
    std::uint8_t* stored;       // the stream's format and a chunk read as stored, or null
    DWORD writeFailure;         // the error of the first frame file not written
};

void StartWalkState(PAVISTREAM stream, FrameWalkState* w) {
    *w = FrameWalkState{};
    const LONG start = AVIStreamStart(stream);
    LONG size = 0;
    if (AVIStreamReadFormat(stream, start, nullptr, &size) != AVIERR_OK || size <= 0) return;
    auto* format = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!format) return;
    if (AVIStreamReadFormat(stream, start, format, &size) == AVIERR_OK) {
        w->frameBytes = farimg::UncompressedFrameBytes(format, static_cast<std::size_t>(size));
        if (w->frameBytes) {
            w->format = format;
            w->formatBytes = static_cast<std::size_t>(size);
            return;
        }
    }
    std::free(format);
}

void EndWalkState(FrameWalkState* w) {
    std::free(w->format);
    std::free(w->previous);
    std::free(w->capped);
    std::free(w->stored);
    *w = FrameWalkState{};
}

// Keeps a copy of a frame written, for a dropped frame after it.
void KeepFrame(FrameWalkState* w, const BITMAPINFOHEADER* dib) {
    const std::uint64_t bytes = farimg::PackedDibBytes(reinterpret_cast<const std::uint8_t*>(dib), w->frameBytes);
    auto* copy = static_cast<std::uint8_t*>(std::realloc(w->previous, static_cast<std::size_t>(bytes)));
    if (!copy) {
        std::free(w->previous);
        w->previous = nullptr;
        return;
    }
    std::memcpy(copy, dib, static_cast<std::size_t>(bytes));
    w->previous = copy;
}

// An uncompressed frame as stored: the stream's format, then the chunk at
// `index` (of `chunkBytes`, a whole frame or more) read as it is; null when it
// cannot be read.
const std::uint8_t* ReadStoredFrame(PAVISTREAM stream, FrameWalkState* w, LONG index, LONG chunkBytes) {
    const std::uint64_t size = w->formatBytes + static_cast<std::uint64_t>(chunkBytes);
    auto* stored = static_cast<std::uint8_t*>(std::realloc(w->stored, static_cast<std::size_t>(size)));
    if (!stored) return nullptr;
    w->stored = stored;
    std::memcpy(stored, w->format, w->formatBytes);
    LONG read = 0;
    if (AVIStreamRead(stream, index, 1, stored + w->formatBytes, chunkBytes, &read, nullptr) !=
            AVIERR_OK ||
        static_cast<std::uint64_t>(read) < w->frameBytes)
        return nullptr;
    return stored;
}

// The packed DIB to write for the decoder's answer `dib` at `index`, or null
// when the frame is not to be written.
//
// Of an uncompressed stream, Wine's decoder hands back the chunk read behind
// the stream's format whatever the chunk holds: of a chunk shorter than a frame
// the block holds the chunk's bytes only (a 16-byte chunk of a 1024 x 1024
// frame: a block of 56 bytes), and the rest of the frame would come from
// whatever memory lies beyond. So the chunk's size is asked for first: a whole
// frame is written as decoded; a chunk of 0 bytes is a dropped frame, for which
// the frame before it stands (our choice: a dropped frame before any frame
// written by this call is skipped); a chunk holding part of a frame is no frame
// and is skipped.
//
// Wine's decoder also converts a stream it need not decode into the display's
// format when the two differ, and checks no result of it: a 16-bit BI_BITFIELDS
// stream comes back as a 32-bit frame of stale heap bytes. A block of an
// uncompressed stream that is not in the stream's own format is no decoding of
// the chunk: the frame is then the chunk itself, read as stored behind the
// stream's format.
const BITMAPINFOHEADER* FrameToWrite(PAVISTREAM stream, FrameWalkState* w, const BITMAPINFOHEADER* dib, LONG index) {
    if (!w->format) return dib;
    LONG chunkBytes = 0;
    if (AVIStreamRead(stream, index, 1, nullptr, 0, &chunkBytes, nullptr) != AVIERR_OK || chunkBytes < 0) return nullptr;
    switch (farimg::ClassifyFrameChunk(static_cast<std::uint64_t>(chunkBytes), w->frameBytes)) {
        case farimg::FrameChunk::Dropped:
            return reinterpret_cast<const BITMAPINFOHEADER*>(w->previous);
        case farimg::FrameChunk::Short:
            return nullptr;
        case farimg::FrameChunk::Whole:
            break;
    }
    const auto* frame = reinterpret_cast<const std::uint8_t*>(dib);
    if (!farimg::DecodedAsStored(frame, w->format)) {
        frame = ReadStoredFrame(stream, w, index, chunkBytes);
        if (!frame) return nullptr;
        dib = reinterpret_cast<const BITMAPINFOHEADER*>(frame);
    }
    if (!farimg::CappedTableEntries(frame)) return dib;
    // A table longer than the bit count can index: the frame is written with the
    // table cut as its readers read it, and the pixels that follow the whole table.
    const std::uint64_t size = farimg::CappedFrameBytes(frame, w->frameBytes);
    auto* capped = static_cast<std::uint8_t*>(std::realloc(w->capped, static_cast<std::size_t>(size)));
    if (!capped) return nullptr;
    w->capped = capped;
    farimg::CapFrameTable(frame, w->frameBytes, capped);
    return reinterpret_cast<const BITMAPINFOHEADER*>(capped);
}

// Decodes and writes stream frame `frame` as file `number`; true when its BMP
// file was written. A frame that cannot be decoded or whose file cannot be
// written leaves no trace in the progress and is not counted.
bool ExportFrame(PAVISTREAM stream, PGETFRAME decoder, FrameWalkState* w, LONG frame, LONG number,
                 const char* folder) {
    // The decoder is asked for every frame, written or not: its walk over the
    // stream goes on from the last frame it handed back (see ReadyDecoderFor).
    // Where the rate repeats frames the same frame is asked for several times
    // in a row: Wine's decoder then hands back the block it handed back last,
    // reading nothing, so the walk goes on from there as before.
    auto* decoded = static_cast<LPBITMAPINFOHEADER>(AVIStreamGetFrame(decoder, frame));
    if (!decoded) return false;
    const BITMAPINFOHEADER* dib = FrameToWrite(stream, w, decoded, frame);
    if (!dib) return false;
    char name[farimg::kPathSize];
    if (!farimg::FormatFrameFileName(folder, number, name)) return false;
    if (!WriteFrameFile(const_cast<LPBITMAPINFOHEADER>(dib), name, &w->writeFailure)) return false;
    if (w->format && dib != reinterpret_cast<const BITMAPINFOHEADER*>(w->previous)) KeepFrame(w, dib);
    return true;
}

// Readies the decoder for a walk that starts at frame `first`.
//
// Wine's frame decoder, on a stream it hands back undecompressed, reads one
// frame per call: asked for frame i, it starts at the key frame before i (or
// right after the last frame it handed back, when that lies between) and hands
// back the first frame it reads there as frame i. Its reader, besides, ignores
// the key-frame flags of the index on "##dc" chunks: of such a stream only the
// first frame is a key frame, though every frame of ffmpeg's uncompressed clips
// is one. Asked first for frame 3 of such a clip, it hands back frame 0; the
// frames after it come right, each walk starting after the last one.
//
// So when the decoder would walk to `first` from an earlier frame, it is asked
// for the frame before `first` once (the answer unused): the walk to `first`
// then starts at `first` itself. A decoder that hands back the frame asked for
// (Wine's on compressed frames too) decodes the same frames as on a walk to
// `first` alone and hands back `first` all the same; an export from the
// stream's start asks nothing more.
void ReadyDecoderFor(PAVISTREAM stream, PGETFRAME decoder, LONG first) {
    if (first <= AVIStreamStart(stream)) return;
    LONG key = AVIStreamFindSample(stream, first, FIND_KEY | FIND_PREV);
    if (key < 0 || key >= first) return;
    AVIStreamGetFrame(decoder, first - 1);
}

// What one export holds of the system's AVI services, released in one place
// as the call returns, in the reverse order of acquisition: the frame decoder,
// the stream, the file (and its repaired copy), then the services themselves;
// last the thread's last error is set to `lastError`.
class HeldClip {
public:
    HeldClip() { AVIFileInit(); }
    ~HeldClip() {
        if (decoder) AVIStreamGetFrameClose(decoder);
        if (stream) AVIStreamRelease(stream);
        farimg::ReleaseExportAviFile(&file);
        AVIFileExit();
        SetLastError(lastError);
    }
    HeldClip(const HeldClip&) = delete;
    HeldClip& operator=(const HeldClip&) = delete;

    farimg::ExportAviFile file = {};
    PAVISTREAM stream = nullptr;
    PGETFRAME decoder = nullptr;
    DWORD lastError = ERROR_SUCCESS;
};

}  // namespace

extern "C" int WINAPI AVItoBMP(LPCSTR lpFileName, DWORD /*unused*/, HWND hDlg, int first, int end) {
    HWND progress = GetDlgItem(hDlg, kProgressItem);

    char folder[farimg::kPathSize];
    // Every return leaves the thread's last error saying whether a frame file
    // could not be written: none was, when the call writes nothing.
    if (!farimg::FindTempFolder(folder)) {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }

    HeldClip clip;
    // A file the structural check refuses is one that cannot be opened. A cut
    // file is read through its repaired copy, which goes with the file.
    if (farimg::OpenExportAviFile(&clip.file, lpFileName) != AVIERR_OK) {
        ShowError(hDlg, kCannotOpen);
        return 0;
    }
    AVIFILEINFOA info = {};
    AVIFileInfoA(clip.file.file, &info, sizeof info);
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(clip.file.file, &stream, streamtypeVIDEO, 0) != AVIERR_OK) {
        ShowError(hDlg, kCannotOpen);
        return 0;
    }
    clip.stream = stream;

    const std::int32_t multiplier =
        farimg::FrameMultiplier(farimg::FrameRateHundredths(info.dwRate, info.dwScale));
    const std::int32_t count = farimg::FrameCount(info.dwLength, multiplier);
    // The bar takes 16-bit bounds.
    SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(count)));
    SendMessageA(progress, PBM_SETSTEP, 1, 0);

    PGETFRAME decoder = AVIStreamGetFrameOpen(stream, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
    if (!decoder) {
        ShowError(hDlg, kNoDecompressor);
        return 0;
    }
    clip.decoder = decoder;

    const farimg::FrameWalk walk = farimg::PlanFrameWalk(first, end, count);
    if (walk.first < walk.end) ReadyDecoderFor(stream, decoder, farimg::StreamFrameOf(walk.first, multiplier));
    FrameWalkState state;
    StartWalkState(stream, &state);
    int written = 0;
    for (std::int32_t i = walk.first; i < walk.end; ++i) {
        // Unsigned difference: defined for any pair of bounds.
        auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) -
                                                static_cast<std::uint32_t>(walk.numberOffset));
        // Index i shows stream frame i / m: each frame m times where the rate
        // repeats frames, in the range mode as in the export of every frame.
        if (!ExportFrame(stream, decoder, &state, farimg::StreamFrameOf(i, multiplier), number, folder)) continue;
        char status[farimg::kStatusTextSize];
        farimg::FormatFrameStatus(i, count, status);
        SetDlgItemTextA(hDlg, kStatusItem, status);
        SendMessageA(progress, PBM_SETPOS, static_cast<WPARAM>(i), 0);
        ++written;
    }

    // The thread's last error tells the host whether a frame file could not be
    // written, and why: ERROR_SUCCESS when every frame decoded was written.
    clip.lastError = state.writeFailure;
    EndWalkState(&state);
    return written;
}
