#include "ani/ani_walk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ani/frame_cache.h"
#include "frame/bytes.h"

namespace farimg {

AniHeaderFields AniHeader = {};
char AniTitle[kAniTextSize] = {};
char AniAuthor[kAniTextSize] = {};
AniStepList LastAniSteps = {};

void ReleaseAniSteps() {
    for (std::uint32_t j = 0; j < LastAniSteps.count; ++j) std::free(LastAniSteps.steps[j]);
    std::free(LastAniSteps.steps);
    LastAniSteps = AniStepList{};
}

namespace {

// The step tables of one read, made at each "anih" chunk: S display times, S
// frame indices and S frame links, in one zero-filled block.
struct StepTables {
    void* block = nullptr;
    bool exist = false;
    std::uint32_t count = 0;  // S, or 0 when the header's step count is not positive
    std::uint32_t* StepRates = nullptr;
    std::uint32_t* StepSequence = nullptr;
    IconFrame** StepFrames = nullptr;
};

void ReleaseTables(StepTables* tables) {
    std::free(tables->block);
    *tables = StepTables{};
}

// `sourceSize` is the whole file's size (UINT64_MAX when the reader cannot tell).
bool MakeTables(StepTables* tables, std::int32_t stepCount, std::uint32_t defaultRate, std::uint64_t sourceSize) {
    ReleaseTables(tables);
    std::uint32_t count = stepCount > 0 ? static_cast<std::uint32_t>(stepCount) : 0;
    // A step count above the file's size in bytes is refused like tables that
    // cannot be allocated. No file can give such a step anything of its own: a
    // step's sequence and rate entries take 4 bytes each in the file and a frame
    // at least 8, so steps past that point would all be frameless default steps.
    // Without this bound a header of a few dozen bytes makes the walk allocate
    // 12 x S bytes of tables and S step records that outlive the read (hundreds
    // of megabytes for S of ten million) inside the host.
    if (count > sourceSize) return false;
    if (count) {
        // Sized in 64 bits: S * 12 wraps in 32 bits for S from 0x15555556 on.
        std::uint64_t entryBytes = 2 * sizeof(std::uint32_t) + sizeof(IconFrame*);
        std::uint64_t bytes = entryBytes * count;
        if (bytes > SIZE_MAX) return false;
        tables->block = std::calloc(1, static_cast<std::size_t>(bytes));
        if (!tables->block) return false;
        // Frame links first: they are the widest entries on a 64-bit build.
        tables->StepFrames = static_cast<IconFrame**>(tables->block);
        tables->StepRates = reinterpret_cast<std::uint32_t*>(tables->StepFrames + count);
        tables->StepSequence = tables->StepRates + count;
        for (std::uint32_t j = 0; j < count; ++j) {
            tables->StepRates[j] = defaultRate;
            tables->StepSequence[j] = j;
        }
    }
    tables->exist = true;
    tables->count = count;
    return true;
}

enum class Next { Continue, Fail, FirstFrameRead };

struct Walk {
    ChunkReader* reader;
    AniWalkMode mode;
    const AniFrameSource* frames;
    StepTables tables;
    std::uint32_t frameIndex = 0;
    std::uint64_t sourceSize = UINT64_MAX;
};

// A chunk's data into a record of `capacity` bytes: read whole when it fits,
// else its first `capacity` bytes with the rest of the chunk stepped over, so a
// chunk larger than its record never overruns it.
bool ReadIntoRecord(ChunkReader* reader, const ChunkHeader& chunk, void* record, std::uint32_t capacity) {
    if (chunk.size <= capacity) return ReadChunkData(reader, chunk, record);
    return ReadChunkClipped(reader, chunk, record, capacity);
}

Next ReadHeader(Walk* walk, const ChunkHeader& chunk) {
    // Our choice: a header chunk larger than 36 bytes is clipped to
    // the record (the rest is stepped over, as newer writers may add fields); a
    // smaller one fills only its first fields, the others keep their values.
    std::uint8_t record[kAniHeaderSize];
    const std::uint32_t fields[9] = {AniHeader.headerSize, AniHeader.frameCount,
                                     static_cast<std::uint32_t>(AniHeader.stepCount),
                                     AniHeader.width, AniHeader.height, AniHeader.bitCount,
                                     AniHeader.planes, AniHeader.defaultRate, AniHeader.flags};
    for (int i = 0; i < 9; ++i) WriteU32(record + 4 * i, fields[i]);
    bool read = ReadIntoRecord(walk->reader, chunk, record, kAniHeaderSize);
    // What was read stays, even from a chunk cut short.
    AniHeader.headerSize = ReadU32(record);
    AniHeader.frameCount = ReadU32(record + 4);
    AniHeader.stepCount = ReadI32(record + 8);
    AniHeader.width = ReadU32(record + 12);
    AniHeader.height = ReadU32(record + 16);
    AniHeader.bitCount = ReadU32(record + 20);
    AniHeader.planes = ReadU32(record + 24);
    AniHeader.defaultRate = ReadU32(record + 28);
    AniHeader.flags = ReadU32(record + 32);
    if (!read || !(AniHeader.flags & kAniFlagIcon) || AniHeader.frameCount == 0) return Next::Fail;
    return MakeTables(&walk->tables, AniHeader.stepCount, AniHeader.defaultRate, walk->sourceSize) ? Next::Continue : Next::Fail;
}

// A "rate" or "seq " chunk into its step table.
Next ReadStepTable(Walk* walk, const ChunkHeader& chunk, std::uint32_t* table) {
    if (chunk.size == 0) return Next::Continue;
    // Before any "anih" there is no table to fill.
    if (!walk->tables.exist) return Next::Fail;
    // Our choice: a chunk larger than its table (4 x S bytes) is
    // clipped to the table and the rest of it stepped over, as for the header.
    std::uint64_t tableBytes = 4ull * walk->tables.count;
    std::uint32_t capacity = tableBytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(tableBytes);
    if (!ReadIntoRecord(walk->reader, chunk, table, capacity)) return Next::Fail;
    // The entries are the file's little-endian values.
    std::uint32_t read = chunk.size < capacity ? chunk.size : capacity;
    auto filled = static_cast<std::uint32_t>((static_cast<std::uint64_t>(read) + 3) / 4);
    for (std::uint32_t j = 0; j < filled; ++j) table[j] = ReadU32(reinterpret_cast<std::uint8_t*>(table + j));
    return Next::Continue;
}

Next ReadIcon(Walk* walk, const ChunkHeader& icon) {
    IconFrame* frame = walk->frames->readFrame(walk->frames->context, walk->reader, icon.size);
    if (walk->mode == AniWalkMode::FirstFrame) return Next::FirstFrameRead;
    if (!frame) return Next::Fail;
    // Frames go to the steps that show them by the sequence as it stands now.
    StepTables& t = walk->tables;
    for (std::uint32_t j = 0; j < t.count; ++j)
        if (t.StepSequence[j] == walk->frameIndex) t.StepFrames[j] = frame;
    ++walk->frameIndex;
    if (icon.size & 1u) walk->reader->skip(walk->reader->context, 1);
    return Next::Continue;
}

Next ReadList(Walk* walk, const ChunkHeader& list) {
    ChunkReader* reader = walk->reader;
    // Unsigned 32-bit throughout, as the list's own arithmetic: a sub-chunk that
    // runs past the end of a "fram" list wraps `remaining`, and the walk then goes
    // on reading sub-chunks until the file ends.
    std::uint32_t remaining = PaddedSize(list.size);
    std::uint8_t typeBytes[4];
    if (!ReadExactly(reader, typeBytes, sizeof typeBytes)) return Next::Fail;
    remaining -= 4;
    std::uint32_t type = ReadU32(typeBytes);

    if (type == kFramId) {
        while (remaining >= 8) {
            ChunkHeader sub;
            if (!ReadChunkHeader(reader, &sub)) return Next::Fail;
            remaining -= 8;
            if (sub.id == kIconId) {
                Next next = ReadIcon(walk, sub);
                if (next != Next::Continue) return next;
            } else {
                SkipChunk(reader, sub);
            }
            remaining -= PaddedSize(sub.size);
        }
    } else if (type == kInfoId) {
        while (remaining >= 8) {
            ChunkHeader sub;
            if (!ReadChunkHeader(reader, &sub)) return Next::Fail;
            remaining -= 8;
            bool done;
            if (sub.id == kInamId || sub.id == kIartId) {
                if (remaining < sub.size) return Next::Fail;
                done = ReadChunkClipped(reader, sub, sub.id == kInamId ? AniTitle : AniAuthor, kAniTextSize);
            } else {
                done = SkipChunk(reader, sub);
            }
            if (!done) return Next::Fail;
            remaining -= PaddedSize(sub.size);
        }
    } else {
        reader->skip(reader->context, remaining);
    }
    return Next::Continue;
}

Next ReadTopChunk(Walk* walk, const ChunkHeader& chunk) {
    // Four chunk kinds are read; any other top-level chunk is skipped whole.
    if (chunk.id == kSeqId) return ReadStepTable(walk, chunk, walk->tables.StepSequence);
    if (chunk.id == kListId) return ReadList(walk, chunk);
    if (chunk.id == kRateId) return ReadStepTable(walk, chunk, walk->tables.StepRates);
    if (chunk.id == kAnihId) return ReadHeader(walk, chunk);
    return SkipChunk(walk->reader, chunk) ? Next::Continue : Next::Fail;
}

// One step record per step, in step order; false when one cannot be allocated.
bool MakeSteps(const StepTables& tables) {
    std::uint32_t count = tables.count;
    auto** steps = static_cast<AniStep**>(std::calloc(count, sizeof(AniStep*)));
    if (!steps) return false;
    for (std::uint32_t j = 0; j < count; ++j) {
        steps[j] = NewAniStep();
        if (!steps[j]) {
            while (j-- > 0) std::free(steps[j]);
            std::free(steps);
            return false;
        }
        steps[j]->displayTime = tables.StepRates[j];
        // A frame whose record left the cache during this read (a file of more
        // distinct frames than the cache holds) is no longer there to show.
        IconFrame* frame = tables.StepFrames[j];
        SetStepFrame(steps[j], frame && FrameRetired(frame) ? nullptr : frame);
    }
    LastAniSteps.steps = steps;
    LastAniSteps.count = count;
    return true;
}

AniWalkEnd Finish(Walk* walk, AniWalkEnd end) {
    ReleaseTables(&walk->tables);
    EndFrameRead();
    return end;
}

}  // namespace

AniWalkEnd WalkAni(ChunkReader* reader, AniWalkMode mode, const AniFrameSource& frames) {
    ReleaseAniSteps();
    BeginFrameRead();
    Walk walk{reader, mode, &frames, {}};
    walk.sourceSize = RemainingBytes(reader);

    ChunkHeader head;
    std::uint8_t form[4];
    if (!ReadChunkHeader(reader, &head) || head.id != kRiffId) return Finish(&walk, AniWalkEnd::Failed);
    if (!ReadExactly(reader, form, sizeof form) || ReadU32(form) != kAconId)
        return Finish(&walk, AniWalkEnd::Failed);

    for (;;) {
        ChunkHeader chunk;
        // No further chunk header, at the end of the file or on a read error:
        // the walk has ended.
        if (!ReadChunkHeader(reader, &chunk)) break;
        Next next = ReadTopChunk(&walk, chunk);
        if (next == Next::Fail) return Finish(&walk, AniWalkEnd::Failed);
        if (next == Next::FirstFrameRead) return Finish(&walk, AniWalkEnd::FirstFrameRead);
    }

    if (walk.tables.exist && walk.tables.count > 0 && !MakeSteps(walk.tables))
        return Finish(&walk, AniWalkEnd::Failed);
    return Finish(&walk, AniWalkEnd::Ended);
}

}  // namespace farimg
