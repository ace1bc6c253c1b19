// Windows metafiles made by the tests, record by record, and the table of
// damaged ones: each the smallest metafile whose records the system's player
// would read (or write) past, or that asks for a canvas past the area limit.
// Pure byte work, no system call: the native tests and the Wine suites share it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "filters/metafile_walk.h"

namespace test_filter {

using Bytes = std::vector<std::uint8_t>;

// One record: its size in words, its function, then `params` as 16-bit words.
Bytes Record(std::uint16_t function, std::initializer_list<std::uint16_t> params);
// The same with raw parameter bytes (padded to a whole word).
Bytes RecordBytes(std::uint16_t function, const Bytes& params);
// A BITMAPINFOHEADER (40 bytes) with no colour table.
Bytes InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bits);

// A placeable metafile: the 22-byte header with `box` (left, top, right,
// bottom) at `unitsPerInch`, the metafile header declaring `objects` objects,
// `records`, and the end-of-file record.
Bytes Placeable(std::initializer_list<Bytes> records, std::uint16_t objects = 4,
                std::int16_t right = 96, std::int16_t bottom = 96, std::uint16_t unitsPerInch = 96);

struct DamagedMetafile {
    const char* what;
    Bytes file;
    farimg::MetafileFault fault;  // what the walk finds
};

// Metafiles the system would read or write past, one per class of record.
std::vector<DamagedMetafile> DamagedMetafiles();

// Drawings whose records are whole but whose curves or pens, at their scale,
// would keep the system's drawing busy for minutes (a window of one unit).
struct CostlyDrawing {
    const char* what;
    Bytes file;
};
std::vector<CostlyDrawing> CostlyDrawings();

// 60 bytes asking for a canvas of 12000 x 12000 pixels (576 MB).
Bytes HugeCanvasDrawing();

// `count` copies of `source` (a placeable metafile) with three parameter words
// of its records set to other values each, picked by a fixed pseudo-random
// sequence from `seed`.
std::vector<Bytes> Mutants(const Bytes& source, int count, std::uint32_t seed);

}  // namespace test_filter
