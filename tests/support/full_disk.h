// A folder on a file system of its own that is nearly full, for the tests of what
// a writer does when the disk runs out: the test command mounts one small tmpfs
// per suite under BUILD/full-disk/<slot> and names their parent in
// FARIMG_FULL_DISK. The fixture fills its slot with a filler file, leaving about
// `freeBytes` free (tmpfs counts whole 4 KiB pages), and removes the filler and
// everything written beside it when it ends. A suite uses its own slot, so suites
// running at the same time never eat each other's room (a suite's guarded run,
// FARIMG_GUARDED=1, uses the slot's twin "<slot>-guarded").
#pragma once

#include <cstdint>
#include <string>

namespace farimg_test {

// The slots the test command mounts, one per suite that writes to a full disk.
// A new slot is added here and in scripts/wine-session.sh (wine_session_full_disks).
//   dib ani avi extract filters capture tool hostile guarded writes

class NearlyFullDisk {
public:
    NearlyFullDisk(const std::string& slot, std::uint64_t freeBytes);
    ~NearlyFullDisk();
    NearlyFullDisk(const NearlyFullDisk&) = delete;
    NearlyFullDisk& operator=(const NearlyFullDisk&) = delete;

    // False (with Why()) when FARIMG_FULL_DISK is not set or the slot could not be
    // filled; tests then skip with that reason.
    bool Ready() const { return ready_; }
    const std::string& Why() const { return why_; }
    // An empty folder on the full file system (Windows path, no final backslash).
    const std::string& Folder() const { return folder_; }
    std::string File(const std::string& name) const { return folder_ + "\\" + name; }
    // Bytes the file system has free now.
    std::uint64_t FreeBytes() const;

private:
    std::string root_, folder_, filler_, why_;
    bool ready_ = false;
};

}  // namespace farimg_test

// In a test: skips it, saying why, when the full disk is not there.
#define FARIMG_NEED_FULL_DISK(disk) \
    if (!(disk).Ready()) GTEST_SKIP() << (disk).Why()
