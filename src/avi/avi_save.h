// The stream table of addWAVtoAVI: the first two streams of a source file, with
// the save options given to each.
#pragma once

#include <windows.h>
#include <vfw.h>

namespace farimg {

constexpr int kMaxSavedStreams = 2;

// Module state, empty between calls. The source file stays open while the table
// holds its streams; options[i] belongs to streams[i] and optionPointers[i]
// designates options[i], as AVISaveVA and AVISaveOptionsFree take them.
struct AviStreamTable {
    PAVISTREAM streams[kMaxSavedStreams];
    int count;
    PAVIFILE source;
    AVICOMPRESSOPTIONS options[kMaxSavedStreams];
    LPAVICOMPRESSOPTIONS optionPointers[kMaxSavedStreams];
};

// The one table of the library; calls that use it must not overlap.
AviStreamTable& StreamTable();

// Opens `path`, empties the table and fills it with the file's first two streams
// (with their options). False only when the file cannot be opened; the table is
// then left as it was.
bool TakeFileStreams(const char* path);

// Fills the options of every filled slot from its stream.
void SetStreamOptions();

// Frees the options (AVISaveOptionsFree), releases every stream, then the
// source file; the table is empty afterwards.
void ReleaseStreamTable();

}  // namespace farimg
