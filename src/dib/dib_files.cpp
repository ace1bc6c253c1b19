// BMP and RIFF palette files.
//
// The writers describe the DIB within its block before they touch a file, so a
// DIB that cannot be saved leaves an existing file of that name as it was. The
// file's bytes go to a new file beside it, which replaces the old one only once
// every write and the close have succeeded: a failed write (a full disk) leaves
// no partial file and the old file as it was, and the system's error code is the
// thread's last error when the writer returns. The BMP writers report 0 only when
// the whole file was written; otherwise the status is 4.
#include <cstring>
#include <vector>

#include "dib/dib.h"
#include "dib/dib_math.h"
#include "farimg.h"
#include "frame/bytes.h"
#include "frame/whole_file.h"

namespace {

using farimg::BmpFilePlan;
using farimg::DibRefusal;
using farimg::FilePiece;
using farimg::WriteFileWhole;

enum class BmpStatus : WORD { Written = 0, NotLockable = 3, NotWritten = 4, NullHandle = 20 };

WORD Result(BmpStatus status) { return static_cast<WORD>(status); }

// The reason a DIB is not saved, as the thread's last error.
void RefusedDib() { SetLastError(ERROR_INVALID_DATA); }

BmpStatus WriteBmpFile(std::uint8_t* dib, std::size_t available, LPCSTR fileName) {
    BmpFilePlan plan;
    if (farimg::PlanBmpFile(dib, available, &plan) != DibRefusal::kNone) {
        RefusedDib();
        return BmpStatus::NotWritten;
    }
    // The one change made to the caller's DIB: an uncompressed image's size is
    // stored as computed, replacing whatever biSizeImage held. It is written so
    // into the file whether or not the file can be written; the caller's DIB is
    // changed only when it was. The file's header also names only the colour
    // entries it holds, so that its readers find the pixels where they are.
    std::uint8_t header[farimg::kInfoHeaderSize];
    std::memcpy(header, dib, sizeof header);
    if (plan.storeImageSize) farimg::WriteU32(header + farimg::info::kSizeImage, plan.imageSize);
    if (plan.storeColours) farimg::WriteU32(header + farimg::info::kClrUsed, plan.colours);
    const FilePiece pieces[] = {{plan.fileHeader, sizeof plan.fileHeader},
                                {header, sizeof header},
                                {dib + sizeof header, plan.dibBytes - static_cast<DWORD>(sizeof header)}};
    if (WriteFileWhole(fileName, pieces, 3) != ERROR_SUCCESS) return BmpStatus::NotWritten;
    if (plan.storeImageSize) farimg::WriteU32(dib + farimg::info::kSizeImage, plan.imageSize);
    return BmpStatus::Written;
}

}  // namespace

extern "C" WORD WINAPI SaveDIB(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return Result(BmpStatus::NullHandle);
    auto* dib = static_cast<std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return Result(BmpStatus::NotLockable);
    BmpStatus status = WriteBmpFile(dib, GlobalSize(hDib), lpFileName);
    DWORD error = GetLastError();
    GlobalUnlock(hDib);
    SetLastError(error);
    return Result(status);
}

// The caller's pointer comes without a size: the DIB is trusted to hold what its
// header describes.
extern "C" WORD WINAPI SaveDIB_fromLPBI(LPBITMAPINFOHEADER lpbi, LPCSTR lpFileName) {
    return Result(WriteBmpFile(reinterpret_cast<std::uint8_t*>(lpbi), static_cast<std::size_t>(-1), lpFileName));
}

// Nothing is reported: a DIB whose colour table the block does not hold, or a
// header the system does not read, writes no file (ERROR_INVALID_DATA as the last
// error), and a failed write leaves no file and an existing one as it was.
extern "C" void WINAPI WriteDIBPalette(HANDLE hDib, LPCSTR lpFileName) {
    if (!hDib) return;
    auto* dib = static_cast<const std::uint8_t*>(GlobalLock(hDib));
    if (!dib) return;
    farimg::DibLayout layout{};
    const std::size_t available = GlobalSize(hDib);
    // Only the header and the colour table are read: the block must hold those.
    bool readable = farimg::DescribeDibTable(dib, available, &layout) == DibRefusal::kNone;
    DWORD error = ERROR_INVALID_DATA;
    if (readable) {
        const std::uint32_t count = layout.colours;
        std::vector<std::uint8_t> bytes(farimg::kPaletteFileHeaderSize + 4u * count + farimg::kPaletteFileTrailerSize, 0);
        farimg::PaletteFileHeader(static_cast<std::uint16_t>(count), bytes.data());
        farimg::PaletteFileEntries(dib, layout, 0, count, bytes.data() + farimg::kPaletteFileHeaderSize);
        const FilePiece piece = {bytes.data(), static_cast<DWORD>(bytes.size())};
        error = WriteFileWhole(lpFileName, &piece, 1);
    }
    GlobalUnlock(hDib);
    SetLastError(error);
}
