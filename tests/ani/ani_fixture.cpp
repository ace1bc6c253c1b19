/*
 * Sets up the folders and registry value an ANI test runs on, reads back the files left in the
 * output folder, and walks the library's frame cache to count records by content.
 */
#include "ani/ani_fixture.h"

#include <cstring>

#include "ani/frame_cache.h"
#include "ani/icon_frame.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace ani_test {

// `temp_` is declared before `in_` and `out_`, so it exists when their paths are taken from it.
AniSetting::AniSetting() : in_(temp_.File("in")), out_(temp_.File("out")) {
    CreateDirectoryA(in_.c_str(), nullptr);
    CreateDirectoryA(out_.c_str(), nullptr);
    registry_.SetString("", "pathTemp", out_);
}

std::string AniSetting::WriteAni(const std::string& name, const Bytes& bytes) {
    std::string path = in_ + "\\" + name;
    farimg_test::WriteFileBytes(path, bytes);
    return path;
}

std::vector<std::string> AniSetting::OutFiles() const { return farimg_test::ListFolder(out_); }

Bytes AniSetting::OutFile(const std::string& name) const { return farimg_test::ReadFileBytes(out_ + "\\" + name); }

std::size_t CachedCopies(const Bytes& frame) {
    std::size_t n = 0;
    // Sizes are compared first, so memcmp stays within both buffers.
    for (const farimg::IconFrame* f = farimg::FrameCache; f; f = f->next)
        if (f->chunkSize == frame.size() && std::memcmp(farimg::FrameBytes(f), frame.data(), frame.size()) == 0) ++n;
    return n;
}

}  // namespace ani_test
