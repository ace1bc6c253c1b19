// The metafile walk: the input as a drawing file (a placeable header or not)
// and as the metafile the system holds. The walk reads only the input's bytes
// (the sanitizers catch the rest), its findings lie within the input, it gives
// the same verdict on the metafile alone as on the file, and bytes after an
// end record change nothing.
#include <cstring>
#include <vector>

#include "filters/metafile_walk.h"
#include "../fuzz_target.h"

namespace {

void CheckWalk(const farimg::MetafileWalk& walk, std::size_t size) {
    FUZZ_CHECK(walk.held == size);
    FUZZ_CHECK(walk.offset <= size);
    if (walk.endRecord) FUZZ_CHECK(walk.fault == farimg::MetafileFault::None);
    if (walk.fault == farimg::MetafileFault::CutShort) FUZZ_CHECK(walk.needed > size);
    if (walk.fault == farimg::MetafileFault::ParametersPastRecord ||
        walk.fault == farimg::MetafileFault::BitmapPastRecord)
        FUZZ_CHECK(walk.needed > walk.recordBytes && walk.offset + walk.recordBytes <= size);
    if (walk.fault == farimg::MetafileFault::ObjectPastTable) FUZZ_CHECK(walk.index >= walk.objects);
    // The reason fits any buffer, cut and terminated.
    char small[8];
    std::memset(small, 'x', sizeof small);
    farimg::DescribeMetafileFault(walk, small, sizeof small);
    FUZZ_CHECK(std::memchr(small, '\0', sizeof small) != nullptr);
    char text[256];
    farimg::DescribeMetafileFault(walk, text, sizeof text);
    FUZZ_CHECK((walk.fault == farimg::MetafileFault::None) == (text[0] == '\0'));
}

}  // namespace

extern "C" int Fuzz_wmf(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    farimg::MetafileWalk file = farimg::WalkMetafileFile(bytes.data(), bytes.size());
    CheckWalk(file, size);
    farimg::MetafileWalk records = farimg::WalkMetafile(bytes.data(), bytes.size());
    CheckWalk(records, size);
    if (file.placeable && size >= 22) {
        std::vector<std::uint8_t> metafile(bytes.begin() + 22, bytes.end());
        farimg::MetafileWalk alone = farimg::WalkMetafile(metafile.data(), metafile.size());
        CheckWalk(alone, metafile.size());
        if (file.fault != farimg::MetafileFault::NotMetafile && size >= 22 + 18) {
            FUZZ_CHECK(alone.fault == file.fault);
            FUZZ_CHECK(alone.endRecord == file.endRecord);
        }
    }
    if (file.endRecord) {
        // What follows the end record is never read.
        std::vector<std::uint8_t> longer(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(file.offset));
        longer.insert(longer.end(), 5, 0xFF);
        farimg::MetafileWalk again = farimg::WalkMetafileFile(longer.data(), longer.size());
        FUZZ_CHECK(again.fault == farimg::MetafileFault::None && again.endRecord && again.offset == file.offset);
    }
    return 0;
}
