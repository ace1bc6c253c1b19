/*
 * Builds small AVI clips and animated cursors in memory from the shared fixtures; CutClip starts
 * from Clip's bytes.
 */
#include "tool/clip_inputs.h"

#include <cstring>
#include <vector>

#include "avi/avi_fixtures.h"
#include "support/ani_builder.h"

namespace clip_inputs {

farimg_test::Bytes Clip(int frames, DWORD compression) {
    farimg_test::RawClip clip;
    clip.width = 8;
    clip.height = 6;
    clip.compression = compression;
    for (int i = 0; i < frames; ++i) clip.frames.push_back(farimg_test::RawFrame(clip, i));
    return farimg_test::RawClipBytes(clip);
}

farimg_test::Bytes CutClip(int frames) {
    farimg_test::Bytes bytes = Clip(frames);
    // Searches backwards from the last place four bytes fit, so the final idx1 tag is found, and
    // cuts the tag off with everything after it.
    for (std::size_t i = bytes.size() - 4; i > 0; --i)
        if (std::memcmp(&bytes[i], "idx1", 4) == 0) {
            bytes.resize(i);
            break;
        }
    return bytes;
}

farimg_test::Bytes Cursor(int frames) {
    std::vector<farimg_test::Bytes> icons;
    // i + 1 makes each frame differ; the cast repeats values after 256 frames.
    for (int i = 0; i < frames; ++i) icons.push_back(ani_test::Cursor32(1, 2, static_cast<std::uint8_t>(i + 1)));
    return ani_test::Riff({ani_test::Anih(static_cast<std::uint32_t>(frames), 0), ani_test::Fram(icons)});
}

}  // namespace clip_inputs
