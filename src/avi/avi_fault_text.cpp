/*
 * Turns a fault of the structural check into a fixed English clause, looked up in a constant table
 * that other files reach only through AviFaultText. Two compile-time checks tie the table to the
 * enumeration and to the caps its wording quotes, so a mismatch stops the build. In avi_open.cpp,
 * Accepted passes the text on to RecordRefusal when the refused file is one the host named.
 */
#include "avi/avi_fault_text.h"

#include "frame/text_table.h"

namespace farimg {
namespace {

// One row per fault, in the order of the enumeration. The numbers in the texts
// are the check's caps (asserted below).
constexpr EnumText<AviFault> kAviFaultTexts[] = {
    {AviFault::Accepted, "the file is accepted"},
    {AviFault::Unreadable, "the file cannot be read"},
    {AviFault::NotRiffAvi, "the file does not begin with a RIFF AVI (or WAVE) header"},
    {AviFault::ChunkOutsideRiff, "a chunk runs past the end its RIFF header gives"},
    {AviFault::ChunkBeyond4GiB, "a chunk ends at or beyond 4 GiB"},
    {AviFault::ChunkOutsideFile, "a chunk before the movie data runs past the end of the file"},
    {AviFault::ListTooShort, "a LIST chunk is too short to hold its type"},
    {AviFault::NoHeaderList, "no header list (LIST hdrl) comes before the movie data"},
    {AviFault::NoMovieList, "no movie data (LIST movi) follows the header list"},
    {AviFault::IndexBeforeMovie, "the index (idx1) comes before the movie data"},
    {AviFault::HeaderListTooLarge, "the header list (LIST hdrl) is larger than 1 MiB"},
    {AviFault::ChunkOutsideList, "a chunk of the header list runs past the end of its list"},
    {AviFault::NestingTooDeep, "the header lists are nested more than 8 deep"},
    {AviFault::MainHeader, "the main header (avih) is missing, cut short, or counts no streams or more than 100"},
    {AviFault::StreamListsMissing, "the header list holds fewer stream lists (LIST strl) than the main header counts"},
    {AviFault::StreamHeader, "a stream list does not hold exactly one stream header (strh) of 48 bytes or more"},
    {AviFault::StreamFormat, "a video or audio stream has no format (strf)"},
    {AviFault::StreamSpan, "a stream's start and length reach beyond 2^31 - 1"},
    {AviFault::VideoFormat, "a video stream's format holds values out of range"},
    {AviFault::AudioFormat, "an audio stream's format holds values that are zero or contradict each other"},
    {AviFault::TimeBase, "a stream's rate or scale is 0"},
    {AviFault::EntryStream, "an index entry names a stream the file does not have"},
    {AviFault::EntryOutside, "an index entry lies outside the movie data"},
    {AviFault::EntryOrder, "an index entry starts before its stream's previous one ends"},
    {AviFault::CutFile, "the file ends before its RIFF does"},
    {AviFault::SamplesMissing, "a stream holds fewer samples than its header declares"},
    {AviFault::LengthBeyondFrames, "the video's declared length is far beyond the frames the file holds"},
    {AviFault::IndexMissing, "the main header says the file has an index, and it has no usable one (idx1)"},
    {AviFault::AudioStart, "an audio stream starts after its first sample"},
    {AviFault::FrameHeight, "the video's frames are 0 pixels high"},
};

// FrameHeight stands here as the last fault. One appended after it needs a row at the table's end
// and its own name in this line.
static_assert(TableCovers(kAviFaultTexts, AviFault::FrameHeight), "one row per fault, in the enumeration's order");
// 1u << 20 is 1048576 bytes, the 1 MiB of the HeaderListTooLarge text; 8 and 100 appear in the
// NestingTooDeep and MainHeader texts. A literal cannot follow a constant, so a changed cap means
// rewording its row and this line together.
static_assert(kAviHeaderListCap == 1u << 20 && kAviListDepthCap == 8 && kAviMaxStreams == 100,
              "the texts name the check's caps");

}  // namespace

// The last argument is the general wording for a value without a row. The texts are string
// literals, so the caller frees nothing.
const char* AviFaultText(AviFault fault) { return TextOf(kAviFaultTexts, fault, "the file is refused"); }

}  // namespace farimg
