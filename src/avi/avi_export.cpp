// AVItoBMP: the frames of an AVI file's first video stream as numbered BMP files
// in the temporary folder, with progress in a dialog of the host.
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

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

// Decodes and writes one frame; true when its BMP file was written. A frame that
// cannot be decoded or whose file cannot be written leaves no trace in the
// progress and is not counted.
bool ExportFrame(PGETFRAME decoder, LONG index, LONG number, const char* folder) {
    auto* dib = static_cast<LPBITMAPINFOHEADER>(AVIStreamGetFrame(decoder, index));
    if (!dib) return false;
    char name[farimg::kPathSize];
    if (!farimg::FormatFrameFileName(folder, number, name)) return false;
    return SaveDIB_fromLPBI(dib, name) == 0;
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

}  // namespace

extern "C" int WINAPI AVItoBMP(LPCSTR lpFileName, DWORD /*unused*/, HWND hDlg, int first, int end) {
    HWND progress = GetDlgItem(hDlg, kProgressItem);

    char folder[farimg::kPathSize];
    if (!farimg::FindTempFolder(folder)) return 0;

    AVIFileInit();
    PAVIFILE file = nullptr;
    // A file the structural check refuses is one that cannot be opened.
    if (farimg::OpenCheckedAviFile(&file, lpFileName, farimg::AviUse::Export) != AVIERR_OK) {
        ShowError(hDlg, kCannotOpen);
        AVIFileExit();
        return 0;
    }
    AVIFILEINFOA info = {};
    AVIFileInfoA(file, &info, sizeof info);
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) != AVIERR_OK) {
        ShowError(hDlg, kCannotOpen);
        AVIFileRelease(file);
        AVIFileExit();
        return 0;
    }

    const std::int32_t multiplier =
        farimg::FrameMultiplier(farimg::FrameRateHundredths(info.dwRate, info.dwScale));
    const std::int32_t count = farimg::FrameCount(info.dwLength, multiplier);
    // The bar takes 16-bit bounds: a count of -1 shows as 65535.
    SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(count)));
    SendMessageA(progress, PBM_SETSTEP, 1, 0);

    PGETFRAME decoder = AVIStreamGetFrameOpen(stream, reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT));
    if (!decoder) {
        ShowError(hDlg, kNoDecompressor);
        AVIStreamRelease(stream);
        AVIFileRelease(file);
        AVIFileExit();
        return 0;
    }

    const farimg::FrameWalk walk = farimg::PlanFrameWalk(first, end, count);
    if (walk.first < walk.end) ReadyDecoderFor(stream, decoder, walk.first);
    int written = 0;
    for (std::int32_t i = walk.first; i < walk.end; ++i) {
        // Unsigned difference: defined for any pair of bounds.
        auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) -
                                                static_cast<std::uint32_t>(walk.numberOffset));
        if (!ExportFrame(decoder, i, number, folder)) continue;
        char status[farimg::kStatusTextSize];
        farimg::FormatFrameStatus(i, count, status);
        SetDlgItemTextA(hDlg, kStatusItem, status);
        SendMessageA(progress, PBM_SETPOS, static_cast<WPARAM>(i), 0);
        ++written;
    }

    AVIStreamGetFrameClose(decoder);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
    return written;
}
