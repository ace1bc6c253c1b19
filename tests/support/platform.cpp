/*
 * Tells whether the tests run on a Wine release within a given range, and reverses the meaning of
 * failures in a marked scope when they do. The release comes from wine_get_version in ntdll, is
 * parsed into a major and minor number and compared with the bounds of FaultyPlatforms. On a match
 * the constructor of KnownPlatformFault puts a collecting GoogleTest reporter in place; its
 * destructor takes that away and judges the results, printing failures and turning their absence
 * into one. Without a match no reporter is installed and expectations count as usual.
 */
#include "support/platform.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace farimg_test {

namespace {

using WineGetVersion = const char*(__cdecl*)();

WineGetVersion WineVersionFunction() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll ? reinterpret_cast<WineGetVersion>(
                       reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
}

// A failure's message, each line indented under the mark's own line.
std::string Indented(const char* message) {
    // Starting with the indent means `text` is never empty, so back() is valid even for a null
    // message. A final newline gets no indent after it: "a\nb\n" becomes two indented lines and no
    // third.
    std::string text = "    ";
    for (const char* c = message ? message : ""; *c; ++c) {
        text += *c;
        if (*c == '\n' && c[1]) text += "    ";
    }
    if (text.back() != '\n') text += '\n';
    return text;
}

}  // namespace

bool RunningOnWine() { return WineVersionFunction() != nullptr; }

bool operator<(const WineVersion& a, const WineVersion& b) {
    // Minors count only between equal majors, and as numbers: 9.22 is before 10.0, and 10.2 before
    // 10.10.
    return a.major != b.major ? a.major < b.major : a.minor < b.minor;
}

WineVersion ParseWineVersion(const char* text) {
    WineVersion v;
    if (!text) return v;
    char* end = nullptr;
    const long major = std::strtol(text, &end, 10);
    // `end == text` means no digits were read. "9.0-rc2" passes both checks and gives {9, 0}, as
    // what follows the minor is not looked at; `v` is filled only after both, so a bad minor
    // leaves {0, 0}.
    if (end == text || *end != '.' || major < 0 || major > INT_MAX) return v;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    if (end == minorText || minor < 0 || minor > INT_MAX) return v;
    v.major = static_cast<int>(major);
    v.minor = static_cast<int>(minor);
    return v;
}

std::string RunningWineName() {
    const WineGetVersion get = WineVersionFunction();
    const char* name = get ? get() : nullptr;
    return name ? name : "";
}

WineVersion RunningWineVersion() { return ParseWineVersion(RunningWineName().c_str()); }

bool FaultyPlatforms::IncludeThisOne() const {
    if (!RunningOnWine()) return false;
    const WineVersion running = RunningWineVersion();
    // WineBefore(10) takes in 9.22 but not 10.0. A Wine whose name cannot be parsed counts as {0,
    // 0}, which AnyWine still includes.
    return !(running < from) && running < until;
}

// With both bounds equal no release can lie between them.
FaultyPlatforms NoPlatform() { return {{0, 0}, {0, 0}, "no platform"}; }

FaultyPlatforms AnyWine() { return {{0, 0}, {INT_MAX, INT_MAX}, "Wine"}; }

FaultyPlatforms WineBefore(int major) {
    return {{0, 0}, {major, 0}, "Wine before " + std::to_string(major)};
}

FaultyPlatforms WineFrom(int major) {
    return {{major, 0}, {INT_MAX, INT_MAX}, "Wine " + std::to_string(major) + " and later"};
}

KnownPlatformFault::KnownPlatformFault(FaultyPlatforms platforms, std::string what, const char* file, int line)
    : platforms_(std::move(platforms)), what_(std::move(what)), file_(file), line_(line) {
    // Reads the member, as the parameter has been moved from. The reporter keeps a pointer to
    // failures_, which is declared before it and so is destroyed after it.
    if (platforms_.IncludeThisOne())
        reporter_ = std::make_unique<testing::ScopedFakeTestPartResultReporter>(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures_);
}

KnownPlatformFault::~KnownPlatformFault() {
    if (!reporter_) return;
    // The test's own reporter takes over again before the mark says anything.
    reporter_.reset();
    int failed = 0;
    const testing::TestPartResult* first = nullptr;
    for (int i = 0; i < failures_.size(); ++i) {
        const testing::TestPartResult& r = failures_.GetTestPartResult(i);
        // The array can hold results that are not failures, such as a skip.
        if (!r.failed()) continue;
        if (!first) first = &r;
        ++failed;
    }
    const std::string platform = "Wine " + RunningWineName() + " (marked: " + platforms_.name + ")";
    if (failed == 0) {
        // Reported at the place where the mark was made, since the constructor's defaults take the
        // caller's file and line.
        ADD_FAILURE_AT(file_, line_) << "the platform is fixed: remove the mark: " << what_ << ", on " << platform
                                     << ", gives the right result";
        return;
    }
    std::printf("%s:%d: known platform fault: %s, on %s: %d expectation%s failed, the first at %s:%d:\n%s", file_,
                line_, what_.c_str(), platform.c_str(), failed, failed == 1 ? "" : "s",
                first->file_name() ? first->file_name() : "?", first->line_number(),
                Indented(first->message()).c_str());
    std::fflush(stdout);
}

}  // namespace farimg_test
