/*
 * Polls the printer's output folder for finished PDFs and turns the first page of one into pixels
 * that can be measured. The folder has two spellings, both derived from one environment variable:
 * the Win32 calls use the Wine path, pdftoppm gets the Unix one. The folder is the only state kept
 * between calls, and it also receives the rendered page. It has to be cleared before a job is
 * printed, because the waits count every PDF they find there, old or new.
 */
#include "print/printed_page.h"

#include <cstdlib>
#include <cstring>

#include "support/files.h"

namespace farimg_test {
namespace {

std::string UnixOutputFolder() {
    const char* folder = std::getenv("FARIMG_PRINT_OUTPUT");
    return folder ? folder : "";
}

std::vector<std::string> FilesOf(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    // No match and an unreadable folder both end here, as an empty list.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

bool EndsWithEof(const Bytes& bytes) {
    std::size_t end = bytes.size();
    while (end && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r' || bytes[end - 1] == ' ')) --end;
    // For a file ending in "%%EOF\r\n" the loop drops two bytes, so the five before end are
    // compared. Testing end >= 5 first keeps the unsigned subtraction from wrapping on short or
    // empty files.
    return end >= 5 && std::memcmp(&bytes[end - 5], "%%EOF", 5) == 0;
}

// Skips blanks and comments of a PPM header and reads one decimal number.
bool PpmNumber(const Bytes& b, std::size_t* at, int* value) {
    while (*at < b.size()) {
        if (b[*at] == '#') {
            while (*at < b.size() && b[*at] != '\n') ++*at;
        } else if (b[*at] == ' ' || b[*at] == '\n' || b[*at] == '\r' || b[*at] == '\t') {
            ++*at;
        } else {
            break;
        }
    }
    // Digits are taken only while n is below 100000, so the result is at most 999999 and fits an
    // int.
    long n = 0;
    std::size_t start = *at;
    while (*at < b.size() && b[*at] >= '0' && b[*at] <= '9' && n < 100000) n = n * 10 + (b[(*at)++] - '0');
    *value = static_cast<int>(n);
    return *at > start;
}

bool ParsePpm(const Bytes& b, PagePixels* page) {
    if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return false;
    std::size_t at = 2;
    int width = 0, height = 0, maxval = 0;
    if (!PpmNumber(b, &at, &width) || !PpmNumber(b, &at, &height) || !PpmNumber(b, &at, &maxval)) return false;
    ++at;  // the one blank before the samples
    std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    // A header at the very end of the data leaves at one past the size, so that is tested before
    // the subtraction, which would wrap. A file still being written fails here with page
    // untouched, which lets RenderPage try again.
    if (maxval != 255 || width <= 0 || height <= 0 || b.size() < at || b.size() - at < bytes) return false;
    page->width = width;
    page->height = height;
    page->rgb.assign(b.begin() + at, b.begin() + at + bytes);
    return true;
}

}  // namespace

std::string PrintOutputFolder() {
    std::string folder = UnixOutputFolder();
    return folder.empty() ? folder : WinePathOf(folder);
}

void ClearPrintOutput() {
    std::string folder = PrintOutputFolder();
    if (folder.empty()) return;
    for (const std::string& name : FilesOf(folder, "*")) DeleteFileA((folder + "\\" + name).c_str());
}

std::vector<std::string> PrintedPdfs() {
    std::string folder = PrintOutputFolder();
    return folder.empty() ? std::vector<std::string>{} : FilesOf(folder, "*.pdf");
}

bool WaitForPrintedPdfs(std::size_t count, unsigned long timeoutMs) {
    std::string folder = PrintOutputFolder();
    if (folder.empty()) return false;
    // Unsigned tick subtraction stays right when the counter wraps, and the do loop looks once
    // even with a zero timeout.
    DWORD start = GetTickCount();
    do {
        std::vector<std::string> pdfs = FilesOf(folder, "*.pdf");
        std::size_t finished = 0;
        for (const std::string& name : pdfs)
            if (EndsWithEof(ReadFileBytes(folder + "\\" + name))) ++finished;
        // Both counts must match: with count 1, one finished PDF beside an unfinished one keeps
        // the wait going.
        if (finished == count && pdfs.size() == count) return true;
        Sleep(100);
    } while (GetTickCount() - start < timeoutMs);
    return false;
}

std::string WaitForPrintedPdf(unsigned long timeoutMs) {
    if (!WaitForPrintedPdfs(1, timeoutMs)) return "";
    return PrintOutputFolder() + "\\" + PrintedPdfs()[0];
}

bool RenderPage(const std::string& pdf, PagePixels* page) {
    std::string unixFolder = UnixOutputFolder();
    std::string name = pdf.substr(pdf.find_last_of('\\') + 1);
    std::string ppm = PrintOutputFolder() + "\\page.ppm";
    // A page.ppm left by an earlier render would parse at once and pass for this page.
    DeleteFileA(ppm.c_str());
    // pdftoppm is a Unix program: Wine starts it, with Unix paths, as it would
    // start a Windows one. Its exit code does not come back through Wine (the
    // process handle reports a meaningless value), so the file it leaves tells.
    std::string command = "/usr/bin/pdftoppm -r 300 -f 1 -l 1 -singlefile \"" + unixFolder + "/" + name + "\" \"" +
                          unixFolder + "/page\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a non-const command line, hence the writable, zero-terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 120000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The file may still be growing when the wait returns: take it once it parses whole.
    DWORD start = GetTickCount();
    do {
        if (ParsePpm(ReadFileBytes(ppm), page)) return true;
        Sleep(100);
    } while (GetTickCount() - start < 60000);
    return false;
}

RECT InkBounds(const PagePixels& page) {
    // Starts inside out, so the first ink pixel sets all four sides: one at (10, 20) alone gives
    // {10, 20, 11, 21}.
    RECT r = {page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y) {
        const std::uint8_t* row = &page.rgb[static_cast<std::size_t>(y) * page.width * 3];
        for (int x = 0; x < page.width; ++x) {
            const std::uint8_t* p = row + x * 3;
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) continue;
            if (x < r.left) r.left = x;
            if (y < r.top) r.top = y;
            if (x + 1 > r.right) r.right = x + 1;
            if (y + 1 > r.bottom) r.bottom = y + 1;
        }
    }
    // Any ink makes right at least 1, so 0 means a blank page.
    if (r.right == 0) r = {0, 0, 0, 0};
    return r;
}

}  // namespace farimg_test
