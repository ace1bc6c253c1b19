// The structural check of a RIFF AVI (or WAV) file made before the file is handed
// to the system's AVI file services, which end or hang the process on many
// damaged files (assertions, endless walks, faults on huge fields). It reads the
// headers and the index only, never frame data, through a ByteSource. No
// windows.h here: this builds natively too, for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/riff.h"

namespace farimg {

// What the file is checked for: the frame export reads the first video stream;
// the save copies every sample of the first two streams into a new file; a file
// the save has written is checked for being whole: its layout as for the save
// (the whole RIFF, its lists and index, every sample its streams declare), not
// its formats, which are its source's as the AVI services wrote them.
enum class AviUse { Export, Save, Written };

// Why a file is refused; Accepted when it may go to the AVI services.
enum class AviFault {
    Accepted,
    Unreadable,           // the bytes cannot be read
    NotRiffAvi,           // no "RIFF" .... "AVI " head (or "WAVE" for the save)
    ChunkOutsideRiff,     // a top-level chunk runs past the RIFF's declared end
    ChunkBeyond4GiB,      // a top-level chunk ends at or beyond 2^32
    ChunkOutsideFile,     // a chunk before the movie data runs past the file
    ListTooShort,         // a LIST of fewer than 4 bytes
    NoHeaderList,         // no LIST hdrl before the movie data
    NoMovieList,          // no LIST movi after the header list
    IndexBeforeMovie,     // idx1 before LIST movi
    HeaderListTooLarge,   // LIST hdrl above kAviHeaderListCap
    ChunkOutsideList,     // a chunk of the header list runs past its list
    NestingTooDeep,       // lists nested deeper than kAviListDepthCap
    MainHeader,           // avih missing, short, or dwStreams 0 (or above kAviMaxStreams)
    StreamListsMissing,   // fewer LIST strl than dwStreams
    StreamHeader,         // a strl without exactly one strh of at least 48 bytes
    StreamFormat,         // a video or audio strl without a non-empty strf
    StreamSpan,           // dwStart + dwLength above 2^31 - 1
    VideoFormat,          // BITMAPINFOHEADER fields out of range
    AudioFormat,          // WAVEFORMATEX fields zero or inconsistent
    TimeBase,             // dwScale or dwRate 0 on a stream that is not audio
    EntryStream,          // an index entry (or movie chunk) names a missing stream
    EntryOutside,         // an index entry (or movie chunk) outside movi or the file
    EntryOrder,           // an entry starts before its stream's previous entry ends
    CutFile,              // save: the file ends before its RIFF does
    SamplesMissing,       // save: a stream holds fewer samples than it declares
    LengthBeyondFrames,   // export: the declared length far exceeds the frames held
    IndexMissing,         // save: avih says the file has an index, and it has no usable idx1
    AudioStart,           // save: an audio stream starting after sample 0 (dwStart above 0)
    FrameHeight,          // export: a video format of height 0
};

// The name of a fault, for messages.
const char* AviFaultName(AviFault fault);

// Caps of the check.
constexpr std::uint32_t kAviHeaderListCap = 1u << 20;  // bytes of LIST hdrl read whole
constexpr int kAviListDepthCap = 8;
// Stream chunks are named by two decimal digits ("00dc", "01wb"): no file can
// name more streams.
constexpr std::uint32_t kAviMaxStreams = 100;
// Export: how many frame slots the declared length may ask for beyond the
// frames the file holds. A file cut short (a download) keeps its declared length
// and still exports what it holds; a length of 2^31 in a small file would make
// the export walk for a minute.
constexpr std::uint64_t kAviFrameSlack = 1u << 20;

AviFault CheckAviFile(ByteSource& source, AviUse use);
// The same over a file held in memory.
AviFault CheckAviBytes(const std::uint8_t* data, std::size_t size, AviUse use);

// The stream a movie chunk's identifier names ("00dc", "01wb"), or -1 when its
// first two characters are not decimal digits.
int AviChunkStream(std::uint32_t id);

// The samples a stream's chunks hold: `bytes` over `sampleSize`, else over
// `pcmBlock` (a PCM format's block alignment, 0 for another format: PCM samples
// are fixed in size whatever dwSampleSize says), else one per chunk.
std::uint64_t AviHeldSamples(std::uint64_t bytes, std::uint64_t chunks, std::uint32_t sampleSize,
                             std::uint32_t pcmBlock);

}  // namespace farimg
