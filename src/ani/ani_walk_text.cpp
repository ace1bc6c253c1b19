#include "ani/ani_walk_text.h"

#include <cstddef>

namespace farimg {
namespace {

struct EndText {
    AniWalkEnd end;
    const char* text;
};

// One row per end, in the order of the enumeration.
constexpr EndText kAniWalkEndTexts[] = {
    {AniWalkEnd::Ended, "the file was read to its end"},
    {AniWalkEnd::FirstFrameRead, "the first frame was read"},
    {AniWalkEnd::Unopened, "the file cannot be opened for reading"},
    {AniWalkEnd::NotAcon, "the file does not begin with a RIFF ACON header"},
    {AniWalkEnd::HeaderCut, "the animation header (anih) cannot be read"},
    {AniWalkEnd::HeaderNotIcons, "the animation header (anih) does not say its frames are icons or cursors"},
    {AniWalkEnd::HeaderNoFrames, "the animation header (anih) counts no frames"},
    {AniWalkEnd::StepTables, "the animation header (anih) counts more steps than the file can hold"},
    {AniWalkEnd::TableBeforeHeader, "a rate or seq chunk comes before the animation header (anih)"},
    {AniWalkEnd::ChunkUnreadable, "a chunk cannot be read"},
    {AniWalkEnd::ListCut, "a LIST chunk is cut short"},
    {AniWalkEnd::TextOutsideList, "a title or author (INAM, IART) runs past the end of its LIST"},
    {AniWalkEnd::FrameUnread, "a frame (icon chunk) cannot be read"},
    {AniWalkEnd::StepRecords, "the animation's steps find no memory"},
};

constexpr std::size_t kRows = sizeof kAniWalkEndTexts / sizeof kAniWalkEndTexts[0];

constexpr bool RowsInOrder() {
    for (std::size_t i = 0; i < kRows; ++i)
        if (static_cast<std::size_t>(kAniWalkEndTexts[i].end) != i || !kAniWalkEndTexts[i].text[0]) return false;
    return true;
}
static_assert(RowsInOrder(), "one row per end, in the enumeration's order");
static_assert(static_cast<std::size_t>(AniWalkEnd::StepRecords) + 1 == kRows, "a row for the last end");

}  // namespace

const char* AniWalkEndText(AniWalkEnd end) {
    const auto row = static_cast<std::size_t>(end);
    return row < kRows ? kAniWalkEndTexts[row].text : "the file is refused";
}

}  // namespace farimg
