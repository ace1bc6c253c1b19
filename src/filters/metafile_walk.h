// The records of a Windows metafile walked as the system plays them, before it
// plays them: each record's size against the metafile, each count against its
// record, each object index against the object table the header declares, and
// each bitmap against the bytes its record holds. The system trusts all of
// these and reads (or writes) past its buffers when they disagree, so a
// metafile this walk refuses is not handed to it. Works on bytes only (no
// windows.h): also builds natively for fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace farimg {

enum class MetafileFault {
    None,
    NotMetafile,         // no metafile header this walk knows
    CutShort,            // the metafile ends inside its header or a record
    ParametersPastRecord,  // the record's fixed parameters or counts need more than it holds
    ObjectPastTable,     // an object index at or beyond the table's size
    TableFull,           // an object made when every slot of the table is taken
    BitmapPastRecord,    // a bitmap's header, colours or bits need more than the record holds
};

struct MetafileWalk {
    MetafileFault fault = MetafileFault::None;
    bool endRecord = false;      // the end-of-file record was reached
    bool shortRecord = false;    // a record under 3 words: the system stops playing there
    std::uint64_t held = 0;      // bytes walked over: the metafile's (or file's) size
    std::uint64_t needed = 0;    // CutShort, ParametersPastRecord, BitmapPastRecord: bytes needed
                                 // (from the record's start for the last two)
    std::uint64_t offset = 0;    // where the record at fault (or after the last record) starts
    std::uint16_t function = 0;  // the function of the record at fault
    std::uint32_t recordBytes = 0;  // its size in bytes
    std::uint32_t index = 0;     // ObjectPastTable: the index; with TableFull: the table's size
    std::uint32_t objects = 0;   // the header's object table size
    bool placeable = false;      // WalkMetafileFile: the file starts with a placeable header
};

// Walks a metafile that starts with its 18-byte header (the bytes the system
// holds for a metafile handle), up to its end-of-file record or its end.
MetafileWalk WalkMetafile(const std::uint8_t* bytes, std::size_t size);

// The same for a drawing file: a placeable header (22 bytes, key D7 CD C6 9A)
// may come first. Offsets are the file's.
MetafileWalk WalkMetafileFile(const std::uint8_t* bytes, std::size_t size);

// The file cannot be drawn whole: cut inside its header or a record, or ended
// before its end-of-file record (then `needed` is the bytes an end record
// would take). False for files that are no metafile this walk knows.
bool MetafileFileCut(const MetafileWalk& walk);

// Why the walk refused the metafile, as a sentence without the file's name,
// into `text` (`size` bytes, always terminated). Empty when nothing is wrong.
void DescribeMetafileFault(const MetafileWalk& walk, char* text, std::size_t size);

}  // namespace farimg
