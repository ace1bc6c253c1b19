// Whether a command's output names its own input: by the file's identity (its
// volume's serial number and its index on that volume), so that every spelling
// of one file matches: ./a.bmp and a.bmp, A.BMP, a Windows and a Unix path, a
// hard or symbolic link.
#include "host.h"
#include "names.h"

namespace host {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Names are UTF-8, opened by their UTF-16 form: a name without a form in the
// ANSI code page is told apart too.

// The identity of the file `name` opens, or false when it opens none (a file
// still to be made, a folder). Opened without access to its data, so that a
// file that cannot be read is still told apart.
bool Identity(const char* name, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE file = CreateFileW(Wide(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool got = GetFileInformationByHandle(file, info) != FALSE;
    CloseHandle(file);
    return got;
}

// Whether two names whose identities match open one file, as the system's
// sharing rules tell: with `a` open for reading, others allowed to write but
// not to read, a second open of `b` for reading fails only when `b` is that
// file. Wine gives the Unix inode number as the file index and a volume serial
// number of 0 on every file system it finds none for (a tmpfs), so two files of
// two such file systems can match; its server keeps the open files by device
// and inode, and refuses the second open only on the same file. Where the test
// cannot be made (`a` is open elsewhere for reading) the identities stand.
bool OpenedAsOne(const char* a, const char* b) {
    HANDLE first = CreateFileW(Wide(a).c_str(), FILE_READ_DATA, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (first == INVALID_HANDLE_VALUE) return true;
    HANDLE second = CreateFileW(Wide(b).c_str(), FILE_READ_DATA, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool refused = second == INVALID_HANDLE_VALUE;
    if (!refused) CloseHandle(second);
    CloseHandle(first);
    return refused;
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!Identity(a, &first) || !Identity(b, &second)) return false;
    if (first.dwVolumeSerialNumber != second.dwVolumeSerialNumber || first.nFileIndexHigh != second.nFileIndexHigh ||
        first.nFileIndexLow != second.nFileIndexLow)
        return false;
    return OpenedAsOne(a, b);
}

bool RefuseSameFile(const char* in, const char* out) {
    if (!SameFile(in, out)) return false;
    Fail("%s: not written: it is the same file as %s", out, in);
    return true;
}

}  // namespace host
