// The graphics import filters of the test tree (*.flt, built beside the tests in
// bin/filters): what a test tells one to do and what it recorded of its calls.
// The filter exports TestFilterState; a test loads the filter itself first, so
// the library's LoadLibraryA of the same path reaches the same state.
#pragma once

#include <windows.h>

#include <cstdint>

namespace test_filter {

// How ImportGr hands the picture back.
enum class PictureKind : std::int32_t {
    None,      // the picture record is left as the library gave it
    Handle,    // a Windows metafile handle
    Block,     // a movable global block holding the metafile's bytes
};

struct Config {
    std::int32_t infoResult = 2;    // GetFilterInfo's result
    std::int32_t importStatus = 0;  // ImportGr's result
    PictureKind picture = PictureKind::Handle;
    // The picture's box and units per inch, written into the picture record;
    // the test drawing is recorded in this box.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 600;
    std::int32_t bottom = 300;
    std::uint32_t unitsPerInch = 300;
    // Bytes of the preferences block GetFilterInfo hands back; 0: none.
    std::uint32_t preferencesBytes = 0;
};

// Export name indexes: the position of the name in the library's lists.
//   GetFilterInfo: 0 "GetFilterInfo", 1 "GetFilterInfo@16", 2 "GETFILTERINFO"
//   GetFilterPref: 0 "GetFilterPref", 1 "GetFilterPref@16", 2 "GETFILTERPREF"
//   ImportGr:      0 "ImportGR", 1 "ImportGr", 2 "ImportGR@16", 3 "ImportGr@16", 4 "IMPORTGR"
struct Call {
    std::int32_t count = 0;
    std::int32_t name = -1;        // index of the export name last called
    std::int32_t order = 0;        // 1 for the module's first call, 2 for its next...
    // Pointer-sized: handles and pointers are recorded whole on x86-64 too.
    std::uintptr_t arguments[4] = {};
};

struct Record {
    std::int32_t calls = 0;  // entry-point calls so far
    Call info;
    Call pref;
    Call import;
    std::uint8_t fileSpec[272] = {};  // what ImportGr's second argument pointed at
    HANDLE preferences = nullptr;     // the block GetFilterInfo handed back
    HANDLE picture = nullptr;         // the metafile or block ImportGr handed back
    char module[MAX_PATH] = {};       // the filter's own file, at ImportGr
};

struct State {
    Config config;
    Record record;
};

using StateProc = State*(WINAPI*)();

}  // namespace test_filter
