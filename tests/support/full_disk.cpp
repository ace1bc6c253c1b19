/*
 * Builds a nearly full disk from a slot directory: a work folder, and a filler file that takes up
 * the rest of the room. The constructor clears what an earlier run left, writes the filler until
 * the system refuses more, then cuts it back by the room asked for. ready_ turns true only after
 * the last step; an early return leaves its reason in why_. The destructor goes by the paths that
 * were set, so it also clears up after a constructor that stopped partway.
 */
#include "support/full_disk.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace farimg_test {

NearlyFullDisk::NearlyFullDisk(const std::string& slot, std::uint64_t freeBytes) {
    const char* base = std::getenv("FARIMG_FULL_DISK");
    if (!base || !*base) {
        why_ = "FARIMG_FULL_DISK is not set: run through scripts/test.sh, which mounts the full disks";
        return;
    }
    // A suite's guarded run goes beside its plain run: it has a twin slot.
    const char* guarded = std::getenv("FARIMG_GUARDED");
    std::string name = slot + (guarded && std::string(guarded) == "1" ? "-guarded" : "");
    root_ = WinePathOf(std::string(base) + "/" + name);
    if (GetFileAttributesA(root_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        why_ = "no full-disk slot " + root_;
        return;
    }
    folder_ = root_ + "\\work";
    filler_ = root_ + "\\filler";
    RemoveTree(folder_);
    DeleteFileA(filler_.c_str());
    if (!CreateDirectoryA(folder_.c_str(), nullptr)) {
        why_ = "cannot make " + folder_;
        return;
    }
    HANDLE file = CreateFileA(filler_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why_ = "cannot make " + filler_;
        return;
    }
    // Fill the file system, then give back the room asked for (in whole pages).
    std::vector<char> block(64 * 1024, 'F');
    std::uint64_t written = 0;
    for (;;) {
        DWORD put = 0;
        BOOL ok = WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        // A short last write still counts, so that written stays the filler's true length.
        written += put;
        if (!ok || put < block.size()) break;
    }
    const std::uint64_t page = 4096;
    // Rounds up to whole pages: 5000 bytes asked for give 8192 back.
    std::uint64_t giveBack = (freeBytes + page - 1) / page * page;
    // Keeps the new end from falling below 0 when the slot is smaller than the request.
    if (giveBack > written) giveBack = written;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(written - giveBack);
    bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // Closed before the result is looked at, so both outcomes release the handle.
    CloseHandle(file);
    if (!cut) {
        why_ = "cannot cut " + filler_;
        return;
    }
    ready_ = true;
}

NearlyFullDisk::~NearlyFullDisk() {
    if (!folder_.empty()) RemoveTree(folder_);
    if (!filler_.empty()) DeleteFileA(filler_.c_str());
}

std::uint64_t NearlyFullDisk::FreeBytes() const {
    ULARGE_INTEGER avail{}, total{}, free{};
    if (!GetDiskFreeSpaceExA((root_ + "\\").c_str(), &avail, &total, &free)) return 0;
    return avail.QuadPart;
}

}  // namespace farimg_test
