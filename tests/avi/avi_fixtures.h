// Fixtures of the AVI suite: AVI files written in code through the AVIFile
// functions, WAV files written as RIFF bytes, BMP files decoded back to pixels,
// and a host progress dialog whose items record what they are sent.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace farimg_test {

// ---- pictures ------------------------------------------------------------------

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Pixels by rows from the top, whatever the row order of the file they came from.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes a BMP file of 8, 16 (5-5-5), 24 or 32 bits, uncompressed, either row
// order. False when the file is anything else or shorter than its header says.
bool DecodeBmp(const Bytes& file, Image* image);

// The 16-bit 5-5-5 value of a pixel (the low three bits of each channel dropped).
std::uint16_t Rgb555(Rgb c);

// ---- AVI files written in code ---------------------------------------------------

// The colour of pixel (x, y), counted from the top row, of frame `frame` of every
// video fixture: red follows x, green y, blue the frame, so a frame shown upside
// down, mirrored or out of order does not match.
Rgb FramePixel(int frame, int x, int y);

struct VideoStream {
    DWORD rate = 25;      // dwRate of the stream header
    DWORD scale = 1;      // dwScale
    LONG width = 8;
    LONG height = 6;
    WORD bitCount = 24;   // 24: the pixels as FramePixel; 8: a 256-colour table
    int frames = 10;      // written as frames 0 .. frames - 1, each a key frame
    DWORD compression = BI_RGB;  // another value names a codec; the bytes stay raw
};

// 8-bit fixtures index colour (frame * 16 + x + 2 * y) & 0xFF of this table.
Rgb PaletteColour(int index);
Rgb FramePixel8(int frame, int x, int y);

struct AudioStream {
    WORD channels = 2;
    DWORD samplesPerSec = 22050;
    WORD bitsPerSample = 16;
    DWORD samples = 2205;  // sample frames, 0.1 s at the default rate
};

// PCM format of a fixture and its sample bytes (a known ramp).
WAVEFORMATEX PcmFormat(const AudioStream& audio);
Bytes PcmSamples(const AudioStream& audio);

// Writes a new AVI file with the given streams, in this order: every video
// stream, then every audio stream. False on any failure of the AVIFile calls.
bool WriteAvi(const std::string& path, const std::vector<VideoStream>& video,
              const std::vector<AudioStream>& audio = {});

// The bytes of every chunk `id` ("01wb", "00db"...) of a RIFF file, in order.
Bytes ChunkData(const Bytes& file, const char* id);

// A WAV file: RIFF "WAVE", a 16-byte "fmt " chunk, then the "data" chunk.
bool WriteWav(const std::string& path, const AudioStream& audio);

// Overwrites the idx1 entry of video frame `frame` so that it points past the end
// of the file: the frame can no longer be read, the others still can.
bool BreakIndexEntry(const std::string& path, int frame);

// An uncompressed video clip built byte by byte, so that its chunks may disagree
// with its format: one stream, an avih and an idx1 (every frame a key frame).
struct RawClip {
    LONG width = 64;
    LONG height = 48;
    WORD bitCount = 24;
    DWORD compression = BI_RGB;
    std::vector<DWORD> masks;    // BI_BITFIELDS masks, written after the header
    std::vector<DWORD> table;    // colour-table entries after them (biClrUsed: their count)
    DWORD suggestedBuffer = 0;   // dwSuggestedBufferSize of avih and strh
    const char* chunkId = "00db";
    std::vector<Bytes> frames;   // the chunks' data, in order
};
// The bytes of a whole frame of the clip's format: rows padded to 4 bytes.
std::uint32_t RawFrameBytes(const RawClip& clip);
// A frame of the clip's format whose bytes all differ from those of `frame`'s
// neighbours: byte i of frame f is (i * 7 + f * 31 + 1) & 0xFF.
Bytes RawFrame(const RawClip& clip, int frame);
Bytes RawClipBytes(const RawClip& clip);

// What a test reads back of an AVI file through the AVIFile functions.
struct StreamContents {
    DWORD type = 0;
    DWORD handler = 0;
    DWORD rate = 0, scale = 0;
    LONG length = 0;
    Bytes format;  // AVIStreamReadFormat at the start
    Bytes data;    // every sample or frame, read in one piece
};
bool ReadAviStreams(const std::string& path, std::vector<StreamContents>* streams);

// ---- the host's progress dialog ---------------------------------------------------

constexpr int kStatusItem = 233;
constexpr int kProgressItem = 1262;

// One message seen by item 233 or 1262.
struct DialogMessage {
    int item;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // WM_SETTEXT's text
};

// A hidden dialog (class #32770) with a static text 233 and a progress bar 1262,
// both subclassed to record every WM_SETTEXT and PBM_ message they are sent
// before passing it on. Destroyed with its items when it goes.
class HostDialog {
public:
    HostDialog();
    ~HostDialog();
    HostDialog(const HostDialog&) = delete;
    HostDialog& operator=(const HostDialog&) = delete;

    HWND Get() const { return dialog_; }
    const std::vector<DialogMessage>& Messages() const { return messages_; }
    std::string StatusText() const;
    // PBM_GETRANGE and PBM_GETPOS of the bar as it stands.
    PBRANGE Range() const;
    int Position() const;

private:
    static LRESULT CALLBACK ItemProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam);

    HWND dialog_ = nullptr;
    HWND status_ = nullptr;
    HWND progress_ = nullptr;
    WNDPROC statusProc_ = nullptr;
    WNDPROC progressProc_ = nullptr;
    std::vector<DialogMessage> messages_;
};

}  // namespace farimg_test
