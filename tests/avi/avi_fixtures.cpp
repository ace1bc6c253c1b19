/*
 * Makes AVI, WAV and raw clip data for the tests, reads such files back, and records what is sent
 * to a host's progress dialog. Pictures and samples are plain functions of frame, position and
 * index, so a test can work out what an exported file must hold without storing a reference.
 * Fixtures take one of two routes: WriteAvi goes through the AVIFile library and then patches the
 * audio headers on disk, while RawClipBytes lays out the bytes itself, which gives control over
 * ids, sizes and format fields. DecodeBmp and ReadAviStreams are the way back, into pixels and
 * stream contents. Nothing here calls AVIFileInit, so the caller does that before WriteAvi or
 * ReadAviStreams. HostDialog stands apart: it subclasses two child windows and logs the messages
 * that change them.
 */
#include "avi/avi_fixtures.h"

#include <cstring>

namespace farimg_test {

// ---- pictures ------------------------------------------------------------------

std::uint16_t Rgb555(Rgb c) {
    // Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4: {255, 128, 7} gives 31, 16 and
    // 0, so 0x7E00. Colours that differ only in their low three bits come out equal.
    return static_cast<std::uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

bool DecodeBmp(const Bytes& file, Image* image) {
    // The 14-byte file header and the 40-byte info header must both be there, because the fields
    // below are read at fixed offsets.
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M' || U32At(file, 14) != 40) return false;
    const auto width = static_cast<std::int32_t>(U32At(file, 18));
    const auto height = static_cast<std::int32_t>(U32At(file, 22));
    const unsigned bits = U16At(file, 28);
    const std::uint32_t compression = U32At(file, 30);
    std::uint32_t colours = U32At(file, 46);
    // Bounding the height on both sides also keeps the negation below from overflowing, and the
    // size products stay small.
    if (width <= 0 || width > 8192 || height == 0 || height < -8192 || height > 8192) return false;
    if (compression != BI_RGB || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
    // In an 8-bit file a count of 0 means the full table of 256 entries. At other depths the count
    // is dropped, so it plays no part in the size check.
    if (bits == 8 && colours == 0) colours = 256;
    if (bits != 8) colours = 0;
    const int rows = height < 0 ? -height : height;
    // Rows are padded to four bytes: 30 pixels at 24 bits are 720 bits, which round up to 23
    // groups of 32, or 92 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(bits) * width + 31) / 32) * 4;
    const std::size_t offBits = U32At(file, 10);
    // After this check the table ends before the pixels and the last row ends within the file, so
    // the loops read without further bounds checks. The count is tested first, which keeps 4 *
    // colours from wrapping.
    if (colours > 256 || 54 + 4 * colours > offBits || offBits + rowBytes * rows > file.size()) return false;

    // The image is touched only once the headers have passed, but a bad palette index further down
    // still returns false with the image partly filled.
    image->width = width;
    image->height = rows;
    image->pixels.assign(static_cast<std::size_t>(width) * rows, Rgb{0, 0, 0});
    for (int y = 0; y < rows; ++y) {
        // Bottom-up files store the top row last.
        const std::size_t row = offBits + rowBytes * (height < 0 ? y : rows - 1 - y);
        for (int x = 0; x < width; ++x) {
            Rgb c{0, 0, 0};
            if (bits == 8) {
                std::uint8_t index = file[row + x];
                // An index past the declared table would take other bytes of the file for a
                // colour.
                if (index >= colours) return false;
                std::size_t entry = 54 + 4 * static_cast<std::size_t>(index);
                // Table entries are stored blue, green, red, reserved, hence the reversed order.
                c = {file[entry + 2], file[entry + 1], file[entry]};
            } else if (bits == 16) {
                std::uint16_t v = U16At(file, row + 2 * x);
                // Each 5-bit channel widened by repeating its top bits.
                auto widen = [](unsigned five) { return static_cast<std::uint8_t>((five << 3) | (five >> 2)); };
                // Widening turns 31 into 255, 16 into 132 and 0 into 0. The top five bits survive,
                // so Rgb555 of the result gives back the stored channels.
                c = {widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31)};
            } else {
                // At 32 bits the step is four bytes and the fourth is ignored.
                std::size_t p = row + static_cast<std::size_t>(bits / 8) * x;
                c = {file[p + 2], file[p + 1], file[p]};
            }
            image->pixels[static_cast<std::size_t>(y) * width + x] = c;
        }
    }
    return true;
}

// ---- AVI files written in code ---------------------------------------------------

Rgb FramePixel(int frame, int x, int y) {
    // Red follows the column, green the row and blue the frame, so a flip, a shift or a wrong
    // frame shows in the values: frame 2 at x 3, y 1 is {51, 29, 25}. Red wraps, so columns 16
    // apart look alike.
    return {static_cast<std::uint8_t>(16 * x + 3), static_cast<std::uint8_t>(24 * y + 5),
            static_cast<std::uint8_t>(7 * frame + 11)};
}

// Red is the index itself, so no two entries are equal. Blue wraps: index 100 gives {100, 155,
// 244}.
Rgb PaletteColour(int index) {
    return {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(255 - index),
            static_cast<std::uint8_t>(index * 5)};
}

// VideoFrame writes the same index formula, and the two must change together. Frame 1 at x 2, y 3
// is index 16 + 2 + 6 = 24.
Rgb FramePixel8(int frame, int x, int y) { return PaletteColour((frame * 16 + x + 2 * y) & 0xFF); }

namespace {

// Row size with padding to four bytes: 5 pixels at 24 bits need 15 bytes and take 16.
std::uint32_t RowBytes(const VideoStream& v) { return ((v.bitCount * static_cast<std::uint32_t>(v.width) + 31) / 32) * 4; }

// Format of a video fixture: the header, then the colour table of an 8-bit one.
Bytes VideoFormat(const VideoStream& v) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = v.width;
    header.biHeight = v.height;  // bottom-up rows
    header.biPlanes = 1;
    header.biBitCount = v.bitCount;
    header.biCompression = v.compression;
    header.biSizeImage = RowBytes(v) * static_cast<std::uint32_t>(v.height);
    header.biClrUsed = v.bitCount == 8 ? 256 : 0;
    Bytes format(sizeof header);
    std::memcpy(format.data(), &header, sizeof header);
    if (v.bitCount == 8) {
        for (int i = 0; i < 256; ++i) {
            Rgb c = PaletteColour(i);
            // Same byte order as a BMP colour table: blue, green, red, then a reserved zero.
            format.insert(format.end(), {c.b, c.g, c.r, 0});
        }
    }
    return format;
}

// Gives uncompressed rows whatever v.compression says. Any depth other than 8 is written three
// bytes a pixel, so bitCount has to be 8 or 24.
Bytes VideoFrame(const VideoStream& v, int frame) {
    Bytes rows(RowBytes(v) * static_cast<std::size_t>(v.height), 0);
    for (int y = 0; y < v.height; ++y) {
        // The top row goes last, to match the positive height in the format: with 4 rows, y 0 is
        // written at row 3 of the buffer.
        std::uint8_t* row = rows.data() + RowBytes(v) * (v.height - 1 - y);
        for (int x = 0; x < v.width; ++x) {
            if (v.bitCount == 8) {
                row[x] = static_cast<std::uint8_t>((frame * 16 + x + 2 * y) & 0xFF);
            } else {
                Rgb c = FramePixel(frame, x, y);
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
    }
    return rows;
}

// Returns a stream the caller must release, or null. When setting the format fails, the stream is
// released here.
PAVISTREAM CreateVideo(PAVIFILE file, const VideoStream& v) {
    AVISTREAMINFOA info = {};
    info.fccType = streamtypeVIDEO;
    // Uncompressed video has a compression code of 0, so its handler is spelled "DIB "; other
    // streams use their compression code as the handler too.
    info.fccHandler = v.compression == BI_RGB ? mmioFOURCC('D', 'I', 'B', ' ') : v.compression;
    info.dwRate = v.rate;
    info.dwScale = v.scale;
    info.dwSuggestedBufferSize = RowBytes(v) * static_cast<DWORD>(v.height);
    SetRect(&info.rcFrame, 0, 0, v.width, v.height);
    PAVISTREAM stream = nullptr;
    if (AVIFileCreateStreamA(file, &stream, &info) != AVIERR_OK) return nullptr;
    Bytes format = VideoFormat(v);
    if (AVIStreamSetFormat(stream, 0, format.data(), static_cast<LONG>(format.size())) != AVIERR_OK) {
        AVIStreamRelease(stream);
        return nullptr;
    }
    return stream;
}

bool WriteVideo(PAVISTREAM stream, const VideoStream& v) {
    bool ok = true;
    for (int k = 0; ok && k < v.frames; ++k) {
        Bytes frame = VideoFrame(v, k);
        // Each frame is one sample at position k and is marked a key frame, so reading may start
        // at any of them. The loop ends at the first failed write.
        ok = AVIStreamWrite(stream, k, 1, frame.data(), static_cast<LONG>(frame.size()), AVIIF_KEYFRAME, nullptr,
                            nullptr) == AVIERR_OK;
    }
    return ok;
}

PAVISTREAM CreateAudio(PAVIFILE file, const AudioStream& a) {
    WAVEFORMATEX format = PcmFormat(a);
    AVISTREAMINFOA info = {};
    info.fccType = streamtypeAUDIO;
    // Rate over scale is the number of samples a second: 16-bit stereo at 44100 Hz has scale 4 and
    // rate 176400.
    info.dwScale = format.nBlockAlign;
    info.dwRate = format.nAvgBytesPerSec;
    info.dwSampleSize = format.nBlockAlign;
    // -1 asks for the default quality.
    info.dwQuality = static_cast<DWORD>(-1);
    PAVISTREAM stream = nullptr;
    if (AVIFileCreateStreamA(file, &stream, &info) != AVIERR_OK) return nullptr;
    // PCMWAVEFORMAT is the 16-byte front part of WAVEFORMATEX, without cbSize, which PCM does not
    // need.
    if (AVIStreamSetFormat(stream, 0, &format, sizeof(PCMWAVEFORMAT)) != AVIERR_OK) {
        AVIStreamRelease(stream);
        return nullptr;
    }
    return stream;
}

bool WriteAudio(PAVISTREAM stream, const AudioStream& a) {
    // All the samples go out in a single write, starting at sample 0.
    Bytes samples = PcmSamples(a);
    return AVIStreamWrite(stream, 0, static_cast<LONG>(a.samples), samples.data(), static_cast<LONG>(samples.size()),
                          AVIIF_KEYFRAME, nullptr, nullptr) == AVIERR_OK;
}

// Wine's AVIFile writer adds 1 to an audio stream's length for every
// AVIStreamWrite, whatever its sample count, so a fixture's audio stream header
// says 1. The real length is written into it afterwards.
bool FixAudioLengths(const std::string& path, const std::vector<AudioStream>& audio) {
    Bytes bytes = ReadFileBytes(path);
    std::size_t next = 0;
    // The bound covers the chunk's id and size (8 bytes) and the header up to the end of dwLength
    // (36 bytes), so the patch stays inside the file.
    for (std::size_t i = 0; i + 8 + 36 <= bytes.size() && next < audio.size(); ++i) {
        if (TextAt(bytes, i, 4) != "strh" || TextAt(bytes, i + 8, 4) != "auds") continue;
        // The n-th audio header gets the n-th entry's length, which relies on WriteAvi creating
        // the audio streams in the order of the vector.
        DWORD length = audio[next++].samples;
        std::memcpy(&bytes[i + 8 + 32], &length, 4);  // AVIStreamHeader.dwLength
    }
    // Finding fewer audio headers than expected is a failure, and the file is then left unwritten.
    return next == audio.size() && WriteFileBytes(path, bytes);
}

void PutU16(Bytes* b, std::uint16_t v) { b->insert(b->end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
// The low half goes first, so the bytes come out little-endian: 0x12345678 becomes 78 56 34 12.
void PutU32(Bytes* b, std::uint32_t v) {
    PutU16(b, static_cast<std::uint16_t>(v));
    PutU16(b, static_cast<std::uint16_t>(v >> 16));
}
void PutTag(Bytes* b, const char* tag) { b->insert(b->end(), tag, tag + 4); }

}  // namespace

WAVEFORMATEX PcmFormat(const AudioStream& a) {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = a.channels;
    f.nSamplesPerSec = a.samplesPerSec;
    f.wBitsPerSample = a.bitsPerSample;
    // Bytes for one sample across all channels: 2 channels of 16 bits make 4.
    f.nBlockAlign = static_cast<WORD>(a.channels * a.bitsPerSample / 8);
    f.nAvgBytesPerSec = a.samplesPerSec * f.nBlockAlign;
    return f;
}

Bytes PcmSamples(const AudioStream& a) {
    Bytes samples(static_cast<std::size_t>(a.samples) * PcmFormat(a).nBlockAlign);
    // i * 7 alone would repeat every 256 bytes. Adding i / 256 shifts each block, so byte 0 is 0
    // and byte 256 is 1, and a misplaced block can be told apart.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return samples;
}

bool WriteAvi(const std::string& path, const std::vector<VideoStream>& video, const std::vector<AudioStream>& audio) {
    // The result is ignored, since there may be no older file to delete.
    DeleteFileA(path.c_str());
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) return false;
    // Every stream is created before any data is written: Wine's writer refuses
    // a new stream once another holds data.
    std::vector<PAVISTREAM> streams;
    bool ok = true;
    for (const VideoStream& v : video) {
        // A null takes the place of a stream that was not created, so positions in this vector
        // keep matching those in video and audio.
        streams.push_back(ok ? CreateVideo(file, v) : nullptr);
        ok = ok && streams.back();
    }
    for (const AudioStream& a : audio) {
        streams.push_back(ok ? CreateAudio(file, a) : nullptr);
        ok = ok && streams.back();
    }
    for (std::size_t i = 0; ok && i < video.size(); ++i) ok = WriteVideo(streams[i], video[i]);
    // Audio streams follow the video ones in the vector, hence the offset.
    for (std::size_t i = 0; ok && i < audio.size(); ++i) ok = WriteAudio(streams[video.size() + i], audio[i]);
    for (PAVISTREAM s : streams)
        if (s) AVIStreamRelease(s);
    // Releasing the file completes it on disk, so this has to come before FixAudioLengths reads
    // and rewrites it by path.
    AVIFileRelease(file);
    return ok && (audio.empty() || FixAudioLengths(path, audio));
}

Bytes ChunkData(const Bytes& file, const char* id) {
    Bytes data;
    // A flat walk that steps into every RIFF and LIST.
    for (std::size_t i = 0; i + 8 <= file.size();) {
        std::string tag = TextAt(file, i, 4);
        std::uint32_t size = U32At(file, i + 4);
        if (tag == "RIFF" || tag == "LIST") {
            // Skips the id, the size and the list type, which leaves the walk at the first chunk
            // inside the list.
            i += 12;
            continue;
        }
        std::size_t end = i + 8 + static_cast<std::size_t>(size);
        // A chunk that claims more than the file holds ends the walk; what was gathered before it
        // is still returned.
        if (end > file.size()) break;
        // Data of all chunks with this id is joined in file order, so the frames of a stream come
        // out as one run of bytes.
        if (tag == id) data.insert(data.end(), file.begin() + static_cast<std::ptrdiff_t>(i + 8),
                                   file.begin() + static_cast<std::ptrdiff_t>(end));
        // Odd chunks are followed by a pad byte: a size of 5 moves on by 8 + 5 + 1 = 14.
        i = end + (size & 1);
    }
    return data;
}

bool WriteWav(const std::string& path, const AudioStream& audio) {
    WAVEFORMATEX f = PcmFormat(audio);
    Bytes samples = PcmSamples(audio);
    Bytes wav;
    PutTag(&wav, "RIFF");
    // The RIFF size leaves out its own id and size fields. With 100 bytes of samples it is 136, in
    // a file of 144 bytes.
    PutU32(&wav, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + samples.size()));
    PutTag(&wav, "WAVE");
    PutTag(&wav, "fmt ");
    PutU32(&wav, 16);
    PutU16(&wav, f.wFormatTag);      // PCM
    PutU16(&wav, f.nChannels);
    PutU32(&wav, f.nSamplesPerSec);
    PutU32(&wav, f.nAvgBytesPerSec);
    PutU16(&wav, f.nBlockAlign);
    PutU16(&wav, f.wBitsPerSample);
    PutTag(&wav, "data");
    PutU32(&wav, static_cast<std::uint32_t>(samples.size()));
    wav.insert(wav.end(), samples.begin(), samples.end());
    if (samples.size() % 2) wav.push_back(0);  // chunks are padded to even sizes
    return WriteFileBytes(path, wav);
}

// Points the index entry of one video frame (counted from 0) beyond the end of the file and leaves
// the frame's data alone. Gives false, with the file unchanged, when there is no index or it has
// too few video entries.
bool BreakIndexEntry(const std::string& path, int frame) {
    Bytes bytes = ReadFileBytes(path);
    // idx1 entries are 16 bytes: chunk id, flags, offset, size. Video frames of
    // the fixtures are the chunks "00db" / "00dc" of stream 0.
    for (std::size_t i = 12; i + 8 <= bytes.size();) {
        std::string tag = TextAt(bytes, i, 4);
        std::uint32_t size = U32At(bytes, i + 4);
        if (tag == "LIST") {
            i += 12;
            continue;
        }
        if (tag == "idx1") {
            int seen = 0;
            // The entry must fit both the size the index declares and the bytes really present.
            for (std::size_t e = i + 8; e + 16 <= i + 8 + size && e + 16 <= bytes.size(); e += 16) {
                std::string id = TextAt(bytes, e, 4);
                if (id != "00db" && id != "00dc") continue;
                if (seen++ == frame) {
                    // Lies 1 MiB past the end, so it is out of range whether a reader counts
                    // offsets from the start of the file or from the movie list.
                    std::uint32_t past = static_cast<std::uint32_t>(bytes.size()) + 0x100000;
                    std::memcpy(&bytes[e + 8], &past, 4);
                    return WriteFileBytes(path, bytes);
                }
            }
            return false;
        }
        i += 8 + size + (size & 1);
    }
    return false;
}

std::uint32_t RawFrameBytes(const RawClip& clip) {
    // A negative height means rows stored from the top; only its magnitude counts for the size.
    const std::uint32_t rows = static_cast<std::uint32_t>(clip.height < 0 ? -clip.height : clip.height);
    return ((clip.bitCount * static_cast<std::uint32_t>(clip.width) + 31) / 32) * 4 * rows;
}

Bytes RawFrame(const RawClip& clip, int frame) {
    Bytes data(RawFrameBytes(clip));
    // A byte pattern rather than a picture, so it serves any depth and fills the row padding too.
    // Byte 3 of frame 2 is 21 + 62 + 1 = 84.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((i * 7 + frame * 31 + 1) & 0xFF);
    return data;
}

// Nests the chunks as RIFF { hdrl { avih, strl { strh, strf } }, movi, idx1 }. Frames are copied
// as given, without a check against RawFrameBytes, so a clip may hold frames whose size disagrees
// with its format.
Bytes RawClipBytes(const RawClip& clip) {
    Bytes b;
    // Writes a zero size and returns its position for close to fill in. It is an index and not a
    // pointer because the buffer moves as it grows.
    auto open = [&b](const char* id) {
        PutTag(&b, id);
        PutU32(&b, 0);
        return b.size() - 4;
    };
    // The size is taken before the pad byte, so a 5-byte frame declares 5 and occupies 6. Inner
    // chunks must be closed before outer ones, whose sizes then include those pads.
    auto close = [&b](std::size_t size) {
        const auto n = static_cast<std::uint32_t>(b.size() - size - 4);
        std::memcpy(&b[size], &n, 4);
        if (b.size() & 1) b.push_back(0);
    };
    const auto frames = static_cast<std::uint32_t>(clip.frames.size());
    const std::size_t riff = open("RIFF");
    PutTag(&b, "AVI ");
    const std::size_t hdrl = open("LIST");
    PutTag(&b, "hdrl");
    const std::size_t avih = open("avih");
    // Microseconds a frame; it has to agree with dwRate / dwScale in the stream header below.
    PutU32(&b, 40000);  // 25 fps
    PutU32(&b, 0);
    PutU32(&b, 0);
    PutU32(&b, 0x10);  // AVIF_HASINDEX
    PutU32(&b, frames);
    PutU32(&b, 0);
    PutU32(&b, 1);  // streams
    PutU32(&b, clip.suggestedBuffer);
    PutU32(&b, static_cast<std::uint32_t>(clip.width));
    // The main header takes the height without its sign; the stream format below keeps the sign,
    // which tells the row order.
    PutU32(&b, static_cast<std::uint32_t>(clip.height < 0 ? -clip.height : clip.height));
    for (int i = 0; i < 4; ++i) PutU32(&b, 0);
    close(avih);
    const std::size_t strl = open("LIST");
    PutTag(&b, "strl");
    const std::size_t strh = open("strh");
    PutTag(&b, "vids");
    PutTag(&b, "DIB ");
    for (int i = 0; i < 3; ++i) PutU32(&b, 0);  // flags, priority and language, initial frames
    PutU32(&b, 1);   // dwScale
    PutU32(&b, 25);  // dwRate
    PutU32(&b, 0);   // dwStart
    PutU32(&b, frames);
    PutU32(&b, clip.suggestedBuffer);
    PutU32(&b, 0xFFFFFFFFu);
    PutU32(&b, 0);  // dwSampleSize
    for (int i = 0; i < 4; ++i) PutU16(&b, 0);
    close(strh);
    const std::size_t strf = open("strf");
    PutU32(&b, 40);
    PutU32(&b, static_cast<std::uint32_t>(clip.width));
    PutU32(&b, static_cast<std::uint32_t>(clip.height));
    PutU16(&b, 1);
    PutU16(&b, clip.bitCount);
    PutU32(&b, clip.compression);
    PutU32(&b, RawFrameBytes(clip));
    PutU32(&b, 0);
    PutU32(&b, 0);
    PutU32(&b, static_cast<std::uint32_t>(clip.table.size()));  // biClrUsed
    PutU32(&b, 0);
    // Colour masks stand directly after the 40-byte header and before any colour table. They are
    // not counted in biClrUsed.
    for (DWORD mask : clip.masks) PutU32(&b, mask);
    for (DWORD entry : clip.table) PutU32(&b, entry);
    close(strf);
    close(strl);
    close(hdrl);
    const std::size_t movi = open("LIST");
    const std::size_t moviType = b.size();
    PutTag(&b, "movi");
    std::vector<std::uint32_t> offsets;
    for (const Bytes& frame : clip.frames) {
        // Offsets count from the "movi" tag, not from the start of the file, and are taken before
        // the chunk is opened: the first is 4, and after a 5-byte frame the next is 4 + 8 + 6 =
        // 18.
        offsets.push_back(static_cast<std::uint32_t>(b.size() - moviType));
        const std::size_t chunk = open(clip.chunkId);
        b.insert(b.end(), frame.begin(), frame.end());
        close(chunk);
    }
    close(movi);
    const std::size_t idx1 = open("idx1");
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        PutTag(&b, clip.chunkId);
        PutU32(&b, AVIIF_KEYFRAME);
        PutU32(&b, offsets[i]);
        // The index holds the size without the pad byte, as the chunk header does.
        PutU32(&b, static_cast<std::uint32_t>(clip.frames[i].size()));
    }
    close(idx1);
    // The RIFF is closed last so that its size takes in the index as well.
    close(riff);
    return b;
}

bool ReadAviStreams(const std::string& path, std::vector<StreamContents>* streams) {
    streams->clear();
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return false;
    bool ok = true;
    for (LONG k = 0; ok; ++k) {
        PAVISTREAM stream = nullptr;
        // Running out of streams is the normal end of the loop, so it leaves ok as it was.
        if (AVIFileGetStream(file, &stream, 0, k) != AVIERR_OK) break;
        StreamContents c;
        AVISTREAMINFOA info = {};
        ok = AVIStreamInfoA(stream, &info, sizeof info) == AVIERR_OK;
        c.type = info.fccType;
        c.handler = info.fccHandler;
        c.rate = info.dwRate;
        c.scale = info.dwScale;
        c.length = AVIStreamLength(stream);
        LONG start = AVIStreamStart(stream);
        LONG size = 0;
        // Called without a buffer, this only asks for the size of the format.
        AVIStreamReadFormat(stream, start, nullptr, &size);
        c.format.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) ok = ok && AVIStreamReadFormat(stream, start, c.format.data(), &size) == AVIERR_OK;
        // Streams without a sample size (video) are read a frame at a time.
        const LONG step = info.dwSampleSize ? c.length : 1;
        // A stream with a sample size is read in one step of its whole length. If that length is 0
        // the step is 0 too, and the test on step stops the loop from running forever.
        for (LONG pos = start; ok && step > 0 && pos < start + c.length; pos += step) {
            LONG bytes = 0;
            LONG samples = 0;
            // Asks for the size first; a position that holds no bytes, such as a dropped frame,
            // adds nothing to the data.
            if (AVIStreamRead(stream, pos, step, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes <= 0) continue;
            std::size_t at = c.data.size();
            c.data.resize(at + static_cast<std::size_t>(bytes));
            ok = AVIStreamRead(stream, pos, step, c.data.data() + at, bytes, &bytes, &samples) == AVIERR_OK;
            // Cuts the buffer to what the second read really delivered.
            c.data.resize(at + static_cast<std::size_t>(bytes));
        }
        AVIStreamRelease(stream);
        // Added even when a read failed, so after a false result the last entry may be incomplete.
        streams->push_back(c);
    }
    AVIFileRelease(file);
    return ok;
}

// ---- the host's progress dialog ---------------------------------------------------

namespace {
constexpr char kRecorderProp[] = "farimg.test.HostDialog";
}

HostDialog::HostDialog() {
    // The progress bar's window class has to be registered before a window of it can be created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    dialog_ = CreateWindowExA(0, "#32770", "Progression", WS_POPUP | WS_CAPTION, 0, 0, 320, 120, nullptr, nullptr,
                              nullptr, nullptr);
    // For a child window the menu argument carries the control id, by which GetDlgItem and
    // GetDlgCtrlID find it.
    status_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, dialog_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusItem)), nullptr, nullptr);
    progress_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 40, 300, 20, dialog_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressItem)), nullptr, nullptr);
    if (!status_ || !progress_) return;
    // The property leads ItemProc from a window to this object, so it is set before the window
    // procedure is replaced. The object must stay at this address as long as the windows live.
    SetPropA(status_, kRecorderProp, this);
    SetPropA(progress_, kRecorderProp, this);
    statusProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(status_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostDialog::ItemProc)));
    progressProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(progress_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostDialog::ItemProc)));
}

HostDialog::~HostDialog() {
    if (status_) {
        // The old procedures go back before the properties are removed, and the windows are
        // destroyed last: their closing messages then no longer reach ItemProc, which needs the
        // property.
        SetWindowLongPtrA(status_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(statusProc_));
        RemovePropA(status_, kRecorderProp);
    }
    if (progress_) {
        SetWindowLongPtrA(progress_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(progressProc_));
        RemovePropA(progress_, kRecorderProp);
    }
    if (dialog_) DestroyWindow(dialog_);
}

LRESULT CALLBACK HostDialog::ItemProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<HostDialog*>(GetPropA(item, kRecorderProp));
    // Both controls share this procedure, so the window decides which original procedure the
    // message goes on to.
    WNDPROC next = item == self->status_ ? self->statusProc_ : self->progressProc_;
    // The messages that change the bar (PBM_SETRANGE to PBM_SETRANGE32), not the
    // queries the test makes itself.
    if (message == WM_SETTEXT || (message >= PBM_SETRANGE && message <= PBM_SETRANGE32)) {
        DialogMessage m{GetDlgCtrlID(item), message, wParam, lParam, ""};
        // The text is copied now because the sender's pointer need not outlive the message.
        if (message == WM_SETTEXT && lParam) m.text = reinterpret_cast<const char*>(lParam);
        self->messages_.push_back(m);
    }
    // Logged or not, the message is passed on, so the controls behave as usual and StatusText,
    // Range and Position read real state.
    return CallWindowProcA(next, item, message, wParam, lParam);
}

// Reads the text the control holds now, not the log; at most 511 characters are returned.
std::string HostDialog::StatusText() const {
    char text[512] = {};
    GetWindowTextA(status_, text, sizeof text);
    return text;
}

PBRANGE HostDialog::Range() const {
    PBRANGE range = {};
    // With a structure passed, the bar fills in both its low and its high limit.
    SendMessageA(progress_, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

int HostDialog::Position() const { return static_cast<int>(SendMessageA(progress_, PBM_GETPOS, 0, 0)); }

}  // namespace farimg_test
