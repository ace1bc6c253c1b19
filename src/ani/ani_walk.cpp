#include "ani/ani_walk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ani/frame_cache.h"
#include "frame/bytes.h"
#include "frame/checked_size.h"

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

// `sourceSize` is the whole file's size.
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
        std::size_t bytes;
        if (!FitsSize(count, 2 * sizeof(std::uint32_t) + sizeof(IconFrame*), 0, SIZE_MAX, &bytes)) return false;
        tables->block = std::calloc(1, bytes);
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
    ByteSource* source;
    AniWalkMode mode;
    const AniFrameSource* frames;
    StepTables tables;
    std::uint32_t frameIndex = 0;
    AniWalkEnd refusal = AniWalkEnd::Ended;  // why the walk failed, once it has
};

// Fails the walk for `why`.
Next Refuse(Walk* walk, AniWalkEnd why) {
    walk->refusal = why;
    return Next::Fail;
}

// Where the walk goes on after a chunk it steps over: past the header and the
// wrapped padded size, so a chunk of size 0xFFFFFFFF is stepped over by its
// header alone and what follows it is read as chunks. A chunk whose data is
// read goes on where the shared walk puts it (its padded size in 64 bits).
constexpr std::uint64_t SteppedOver(const RiffChunk& chunk) { return chunk.at + 8 + RiffPadded32(chunk.size); }

// A chunk's data into a record of `capacity` bytes: its first min(size,
// capacity) bytes, the rest of the chunk left unread, so a chunk larger than its
// record never overruns it. What a chunk cut short by the file's end holds is
// read all the same.
bool ReadIntoRecord(ByteSource& source, const RiffChunk& chunk, void* record, std::uint32_t capacity) {
    return ReadAvailable(source, chunk.at + 8, record, chunk.size < capacity ? chunk.size : capacity);
}

Next ReadHeader(Walk* walk, const RiffChunk& chunk) {
    // Our choice: a header chunk larger than 36 bytes is clipped to
    // the record (the rest is stepped over, as newer writers may add fields); a
    // smaller one fills only its first fields, the others keep their values.
    std::uint8_t record[kAniHeaderSize];
    const std::uint32_t fields[9] = {AniHeader.headerSize, AniHeader.frameCount,
                                     static_cast<std::uint32_t>(AniHeader.stepCount),
                                     AniHeader.width, AniHeader.height, AniHeader.bitCount,
                                     AniHeader.planes, AniHeader.defaultRate, AniHeader.flags};
    for (int i = 0; i < 9; ++i) WriteU32(record + 4 * i, fields[i]);
    bool read = ReadIntoRecord(*walk->source, chunk, record, kAniHeaderSize);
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
    if (!read) return Refuse(walk, AniWalkEnd::HeaderCut);
    if (!(AniHeader.flags & kAniFlagIcon)) return Refuse(walk, AniWalkEnd::HeaderNotIcons);
    if (AniHeader.frameCount == 0) return Refuse(walk, AniWalkEnd::HeaderNoFrames);
    return MakeTables(&walk->tables, AniHeader.stepCount, AniHeader.defaultRate, walk->source->size)
               ? Next::Continue
               : Refuse(walk, AniWalkEnd::StepTables);
}

// A "rate" or "seq " chunk into its step table.
Next ReadStepTable(Walk* walk, const RiffChunk& chunk, std::uint32_t* table) {
    // Our choice: a chunk larger than its table (4 x S bytes) is
    // clipped to the table and the rest of it stepped over, as for the header.
    std::uint64_t tableBytes = 4ull * walk->tables.count;
    std::uint32_t capacity = tableBytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(tableBytes);
    if (!ReadIntoRecord(*walk->source, chunk, table, capacity)) return Refuse(walk, AniWalkEnd::ChunkUnreadable);
    // The entries are the file's little-endian values.
    std::uint32_t read = chunk.size < capacity ? chunk.size : capacity;
    auto filled = static_cast<std::uint32_t>((static_cast<std::uint64_t>(read) + 3) / 4);
    for (std::uint32_t j = 0; j < filled; ++j) table[j] = ReadU32(reinterpret_cast<std::uint8_t*>(table + j));
    return Next::Continue;
}

Next ReadIcon(Walk* walk, const RiffChunk& icon) {
    IconFrame* frame = walk->frames->readFrame(walk->frames->context, *walk->source, icon.at + 8, icon.size);
    if (walk->mode == AniWalkMode::FirstFrame) return Next::FirstFrameRead;
    if (!frame) return Refuse(walk, AniWalkEnd::FrameUnread);
    // Frames go to the steps that show them by the sequence as it stands now.
    StepTables& t = walk->tables;
    for (std::uint32_t j = 0; j < t.count; ++j)
        if (t.StepSequence[j] == walk->frameIndex) t.StepFrames[j] = frame;
    ++walk->frameIndex;
    return Next::Continue;
}

// ---- the chunk rules ---------------------------------------------------------------

// Where a chunk is met: the file's top level, a LIST "fram", a LIST "INFO", or
// a list of another type (whose chunks are not walked).
enum class Level : std::uint8_t { Top, Frames, Info, Unread };

// What is done with a chunk a rule lets through.
enum class Reading : std::uint8_t { Header, Rates, Sequence, List, Frame, Title, Author };

// One chunk's rule: where it is met and what is read of it. A chunk of size 0
// is nothing to read where `emptyIsNothing`; met before any "anih" where
// `afterHeader`, it fails the walk; where `withinList`, its data must lie within
// what its list has left, or the walk fails. A list's chunks are met at
// `inner`. A chunk no rule names is stepped over (by its 32-bit padded size).
struct ChunkRule {
    Level level;
    std::uint32_t id;
    std::uint32_t type;  // a list's type; 0: any (a row further up names the others)
    Reading reading;
    bool emptyIsNothing, afterHeader, withinList;
    Level inner;
};

constexpr ChunkRule kChunkRules[] = {
    {Level::Top, kAnihId, 0, Reading::Header, false, false, false, Level::Unread},
    {Level::Top, kRateId, 0, Reading::Rates, true, true, false, Level::Unread},
    {Level::Top, kSeqId, 0, Reading::Sequence, true, true, false, Level::Unread},
    {Level::Top, kListId, kFramId, Reading::List, false, false, false, Level::Frames},
    {Level::Top, kListId, kInfoId, Reading::List, false, false, false, Level::Info},
    {Level::Top, kListId, 0, Reading::List, false, false, false, Level::Unread},
    {Level::Frames, kIconId, 0, Reading::Frame, false, false, false, Level::Unread},
    {Level::Info, kInamId, 0, Reading::Title, false, false, true, Level::Unread},
    {Level::Info, kIartId, 0, Reading::Author, false, false, true, Level::Unread},
};

const ChunkRule* RuleOf(Level level, const RiffChunk& chunk) {
    for (const ChunkRule& r : kChunkRules)
        if (r.level == level && r.id == chunk.id && (r.type == 0 || r.type == chunk.type)) return &r;
    return nullptr;
}

Next ReadChunk(Walk* walk, Level level, const RiffChunk& chunk, std::uint32_t listLeft, std::uint64_t* next);

// A LIST's sub-chunks, met at `level`; `*next` receives where the walk goes on
// after the list.
Next ReadList(Walk* walk, const RiffChunk& list, Level level, std::uint64_t* next) {
    ByteSource& source = *walk->source;
    if (list.at + 12 > source.size) return Refuse(walk, AniWalkEnd::ListCut);  // no type
    // Unsigned 32-bit throughout, as the list's own arithmetic: a sub-chunk that
    // runs past the end of a "fram" list wraps `remaining`, and the walk then goes
    // on reading sub-chunks until the file ends. So the sub-chunks are walked up
    // to the file's end, and `remaining` alone tells where the list ends.
    std::uint32_t remaining = RiffPadded32(list.size) - 4;
    RiffWalk sub = StartRiffWalk(source, list.at + 12, source.size);
    RiffChunk chunk;
    if (level == Level::Unread) {
        sub.next += remaining;
    } else {
        while (remaining >= 8) {
            // A sub-chunk header the file does not hold fails the list.
            if (NextRiffChunk(&sub, &chunk) != 1) return Refuse(walk, AniWalkEnd::ListCut);
            remaining -= 8;
            Next read = ReadChunk(walk, level, chunk, remaining, &sub.next);
            if (read != Next::Continue) return read;
            remaining -= RiffPadded32(chunk.size);
        }
    }
    *next = sub.next;
    return Next::Continue;
}

// The rules applied to a chunk met at `level`, in one place. `*next` is where
// the walk goes on: left where the shared walk put it for a chunk that is read
// (its padded size in 64 bits), moved for one stepped over.
Next ReadChunk(Walk* walk, Level level, const RiffChunk& chunk, std::uint32_t listLeft, std::uint64_t* next) {
    const ChunkRule* rule = RuleOf(level, chunk);
    if (!rule) {
        *next = SteppedOver(chunk);
        return Next::Continue;
    }
    if (rule->emptyIsNothing && chunk.size == 0) return Next::Continue;
    // Before any "anih" there is no table to fill.
    if (rule->afterHeader && !walk->tables.exist) return Refuse(walk, AniWalkEnd::TableBeforeHeader);
    if (rule->withinList && listLeft < chunk.size) return Refuse(walk, AniWalkEnd::TextOutsideList);
    switch (rule->reading) {
        case Reading::Header: return ReadHeader(walk, chunk);
        case Reading::Rates: return ReadStepTable(walk, chunk, walk->tables.StepRates);
        case Reading::Sequence: return ReadStepTable(walk, chunk, walk->tables.StepSequence);
        case Reading::List: return ReadList(walk, chunk, rule->inner, next);
        case Reading::Frame: return ReadIcon(walk, chunk);
        case Reading::Title:
        case Reading::Author:
            return ReadIntoRecord(*walk->source, chunk, rule->reading == Reading::Title ? AniTitle : AniAuthor,
                                  kAniTextSize)
                       ? Next::Continue
                       : Refuse(walk, AniWalkEnd::ChunkUnreadable);
    }
    return Refuse(walk, AniWalkEnd::ChunkUnreadable);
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

AniWalkEnd WalkAni(ByteSource& source, AniWalkMode mode, const AniFrameSource& frames) {
    ReleaseAniSteps();
    BeginFrameRead();
    Walk walk{&source, mode, &frames, {}};

    // The RIFF's own size is not looked at: the chunks are read up to the
    // file's end.
    std::uint64_t riffEnd;
    if (!RiffForm(source, kAconId, &riffEnd)) return Finish(&walk, AniWalkEnd::NotAcon);
    RiffWalk top = StartRiffWalk(source, 12, source.size);
    RiffChunk chunk;
    // No further chunk header, at the end of the file or on a read error: the
    // walk has ended.
    while (NextRiffChunk(&top, &chunk) == 1) {
        Next next = ReadChunk(&walk, Level::Top, chunk, 0, &top.next);
        if (next == Next::Fail) return Finish(&walk, walk.refusal);
        if (next == Next::FirstFrameRead) return Finish(&walk, AniWalkEnd::FirstFrameRead);
    }

    if (walk.tables.exist && walk.tables.count > 0 && !MakeSteps(walk.tables))
        return Finish(&walk, AniWalkEnd::StepRecords);
    return Finish(&walk, AniWalkEnd::Ended);
}

}  // namespace farimg
