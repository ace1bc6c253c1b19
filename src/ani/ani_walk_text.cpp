/*
 * Turns the way an ANI read ended into a fixed English sentence by looking it up in a constant
 * table that is checked at compile time, so nothing is allocated or formatted when a refusal is
 * reported.
 */
#include "ani/ani_walk_text.h"

#include "frame/text_table.h"

namespace farimg {
namespace {

// One row per end, in the order of the enumeration.
constexpr EnumText<AniWalkEnd> kAniWalkEndTexts[] = {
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

// StepRecords is named as the last end, so an end added after it must take its place here as well
// as get a row.
static_assert(TableCovers(kAniWalkEndTexts, AniWalkEnd::StepRecords), "one row per end, in the enumeration's order");

}  // namespace

// The last argument is the fallback for a value without a row, such as an integer cast to the
// enumeration.
const char* AniWalkEndText(AniWalkEnd end) { return TextOf(kAniWalkEndTexts, end, "the file is refused"); }

}  // namespace farimg
