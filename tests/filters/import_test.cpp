// ImportWithFilter on both routes, FindRegisteredFilter and GetFilterEntryPoint,
// with filter modules of our own (test_filter.cpp) that record their calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter_files.h"
#include "filters/filter_import.h"
#include "load_recorder.h"
#include "support/message_boxes.h"
#include "support/platform.h"
#include "support/registry.h"
#include "support/temp_folder.h"

namespace {

using farimg::FilterPicture;
using farimg::ImportWithFilter;
using farimg_test::FarandoleRegistry;
using farimg_test::HeldFilter;
using farimg_test::InstallFilter;
using farimg_test::LoadRecorder;
using farimg_test::MakeFile;
using farimg_test::MessageBoxRecorder;
using farimg_test::TempFolder;
using Paths = std::vector<std::string>;

// The fill is nonzero so that a record left alone and a record that was zeroed can be told apart.
constexpr std::uint8_t kUntouched = 0xAB;

// Fills the whole record, padding included, because the checks below compare raw bytes and not
// fields.
FilterPicture UntouchedPicture() {
    FilterPicture picture;
    std::memset(&picture, kUntouched, sizeof picture);
    return picture;
}

bool IsUntouched(const FilterPicture& picture) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(&picture);
    for (std::size_t i = 0; i < sizeof picture; ++i)
        if (bytes[i] != kUntouched) return false;
    return true;
}

// Together with IsUntouched this separates two kinds of failure: the library gave up before it
// cleared the caller's record, or after.
bool IsZero(const FilterPicture& picture) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(&picture);
    for (std::size_t i = 0; i < sizeof picture; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

std::string Warning(const std::string& path) { return path + "\nCannot find external components!"; }

void ExpectOneWarning(const MessageBoxRecorder& boxes, const std::string& path) {
    // A fatal assertion in a helper returns from the helper alone. It keeps Boxes()[0] from being
    // read when no box was shown, while the calling test carries on.
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Farandole", boxes.Boxes()[0].title);
    EXPECT_EQ(Warning(path), boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), boxes.Boxes()[0].style);
}

// What the filter's picture became after a successful import: the test's now.
void ReleasePicture(const FilterPicture& picture) {
    if (!picture.metafile) return;
    // The handle may be a metafile or a block of global memory, and each kind has its own release
    // call, so the object type decides. A null handle, as left by PictureKind::None, has nothing
    // to release.
    if (GetObjectType(picture.metafile) == OBJ_METAFILE)
        DeleteMetaFile(static_cast<HMETAFILE>(picture.metafile));
    else
        GlobalFree(picture.metafile);
}

// The path a filter is expected to be given for `path`.
std::string ExpectedSpecPath(const std::string& path) {
    char shortPath[MAX_PATH];
    // The call returns 0 when there is no short form to be had, for example for a missing file,
    // and the needed size when the buffer is too small. Both cases fall through to the path as
    // given.
    DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    if (n > 0 && n < sizeof shortPath) return shortPath;
    return path;
}

// A freed global handle is no longer one (Wine and Windows both say so).
bool IsFreedGlobal(HANDLE handle) { return GlobalFlags(handle) == GMEM_INVALID_HANDLE; }

// ---------------------------------------------------------------------------
// The built-in table

struct FolderRow {
    const char* file;
    bool trailingBackslash;  // the folder as the host gives it
    const char* module;
};

// The rows mix upper and lower case extensions and give the folder with and without its final
// backslash. The expected module path has exactly one backslash in both forms, so a doubled or
// missing separator shows in the recorded path.
TEST(ImportWithFilterFixed, EachFolderRowLoadsItsModuleFromTheHostsFolder) {
    const FolderRow rows[] = {
        {"PLAN.CGM", false, "cgmimp32.flt"}, {"plan.cgmb", true, "cgmimp32.flt"},
        {"part.CMX", false, "cmx32.flt"},    {"part.cmx", true, "cmx32.flt"},
        {"flow.vsd", false, "imvsd2.flt"},   {"sketch.Drw", true, "drwimp32.flt"},
        {"site.dxf", false, "dxf32.flt"},    {"model.3DMF", true, "ie3dmf115.flt"},
        {"wave.wvl", false, "iewvl115.flt"},
    };
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.file);
        TempFolder temp;
        std::string folder = temp.File("Filters");
        std::string module = folder + "\\" + row.module;
        ASSERT_TRUE(InstallFilter("plain", module));
        std::string drawing = temp.File(row.file);
        ASSERT_TRUE(MakeFile(drawing));
        // Loaded before the recorder is set up, so that the recorded list holds just the library's
        // own request. The test's reference also keeps the module mapped after the library lets go
        // of it, which is what makes the record readable after the call.
        HeldFilter filter(module);
        ASSERT_TRUE(filter.Loaded());

        MessageBoxRecorder boxes;
        LoadRecorder loads;
        ASSERT_TRUE(loads.Installed());
        FilterPicture picture = UntouchedPicture();
        std::string given = row.trailingBackslash ? folder + "\\" : folder;
        EXPECT_EQ(0, ImportWithFilter(nullptr, drawing.c_str(), given.c_str(), &picture, FALSE, nullptr));
        EXPECT_EQ(Paths{module}, loads.Paths());
        EXPECT_EQ(1, filter.Record().import.count);
        EXPECT_TRUE(boxes.Boxes().empty());
        // The handle the filter made must reach the caller unchanged. From here on the test owns
        // it and has to release it.
        EXPECT_EQ(filter.Record().picture, picture.metafile);
        ReleasePicture(picture);
        // This comes last because it clears the state pointer, and Record() reads through that
        // pointer. It is true when the test's reference was the final one, so a library that
        // forgot to free the module fails here.
        EXPECT_TRUE(filter.ReleaseAndCheckUnloaded()) << "the library kept the module loaded";
    }
}

// Drive i: of the ".dwg" row is a folder of the test (DefineDosDeviceA) on a
// machine without one. Where the letter does not reach the folder, the row
// shows its path in the loader's request and then fails like any missing
// module.
TEST(ImportWithFilterFixed, FixedPathRowsLoadTheirPathWhateverTheFolder) {
    struct Row {
        const char* file;
        const char* module;
    } const rows[] = {
        {"house.dwg", "i:\\flt\\emigs2.flt"},
        {"HOUSE.DWG", "i:\\flt\\emigs2.flt"},
        {"web.dwf", "c:\\flt\\emdwf2.flt"},
        {"part.igs", "c:\\flt\\emigs2.flt"},
        {"chart.gp4", "c:\\flt\\ibgp42.flt"},
    };
    // The c: modules are put in place for the test, on a machine without them;
    // a marker file tells a folder left by an interrupted run of this test.
    const std::string marker = "c:\\flt\\made-by-filters_tests";
    if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) farimg_test::RemoveTree("c:\\flt");
    // Checked after the marker, so a folder left by an earlier run is already gone and whatever is
    // still here belongs to the machine.
    if (GetFileAttributesA("c:\\flt") != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "c:\\flt exists on this machine; its modules are left alone";
    // Declared after the skip above, so a folder that belongs to the machine is not removed. From
    // this point the destructor runs on a failed ASSERT too, which returns from the test early.
    struct Cleanup {
        ~Cleanup() { farimg_test::RemoveTree("c:\\flt"); }
    } cleanup;
    // The marker is written before the modules, so a run that stops halfway through installing
    // them still leaves a folder the next run recognises.
    ASSERT_TRUE(MakeFile(marker));
    for (const char* module : {"c:\\flt\\emdwf2.flt", "c:\\flt\\emigs2.flt", "c:\\flt\\ibgp42.flt"})
        ASSERT_TRUE(InstallFilter("plain", module));

    TempFolder temp;
    std::string folder = temp.File("Filters");
    // These are decoys. Two of them carry the file names of fixed-path modules, so a library that
    // looked in the host's folder would find a working filter there, and the recorded path would
    // give it away.
    for (const char* variant : {"cgmimp32.flt", "emigs2.flt", "emdwf2.flt"})
        ASSERT_TRUE(InstallFilter("plain", folder + "\\" + variant));

    // The two lowest drive types mean "unknown" and "no such root", so a greater value means that
    // the letter is in use.
    const bool driveIExists = GetDriveTypeA("i:\\") > DRIVE_NO_ROOT_DIR;
    TempFolder driveI;
    // Declared after driveI, so it is destroyed first and the letter is gone before the folder
    // behind it. An empty target means that no letter was defined and there is nothing to undo;
    // the exact match flag limits the removal to this test's own mapping.
    struct DriveLetter {
        std::string target;
        ~DriveLetter() {
            if (!target.empty())
                DefineDosDeviceA(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "I:", target.c_str());
        }
    } letter;
    bool driveIReachesModule = false;
    if (!driveIExists) {
        ASSERT_TRUE(InstallFilter("plain", driveI.File("flt\\emigs2.flt")));
        ASSERT_TRUE(DefineDosDeviceA(0, "I:", driveI.Path().c_str())) << "error " << GetLastError();
        letter.target = driveI.Path();
        char target[MAX_PATH] = {};
        ASSERT_NE(0u, QueryDosDeviceA("I:", target, sizeof target));
        // The target comes back as a device path with a prefix in front. The search therefore
        // leaves out the two characters of the drive, "C:", and looks for the rest of the folder's
        // path.
        EXPECT_NE(nullptr, std::strstr(target, driveI.Path().c_str() + 2)) << target;
        // Asking for the file itself settles whether the letter works. The loop below picks its
        // expectation by this result and not by the success of the definition.
        driveIReachesModule = GetFileAttributesA("i:\\flt\\emigs2.flt") != INVALID_FILE_ATTRIBUTES;
        // Wine: the letter is defined and QueryDosDeviceA names its target, but
        // no file is reachable through it.
        farimg_test::KnownPlatformFault fault(farimg_test::AnyWine(),
                                              "files reached through a drive letter DefineDosDeviceA made");
        EXPECT_TRUE(driveIReachesModule) << "i:\\flt\\emigs2.flt, error " << GetLastError();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        std::string drawing = temp.File(row.file);
        bool onDriveI = row.module[0] == 'i';
        MessageBoxRecorder boxes;
        LoadRecorder loads;
        FilterPicture picture = UntouchedPicture();
        std::int32_t status = ImportWithFilter(nullptr, drawing.c_str(), folder.c_str(), &picture, FALSE, nullptr);
        EXPECT_EQ(Paths{row.module}, loads.Paths());
        // There are three outcomes. A c: row, or an i: row whose module can be reached, must
        // import. An i: row that cannot reach it must warn and leave the picture alone. If the
        // machine has its own drive i:, its contents are unknown, so just the requested path is
        // checked.
        if (!onDriveI || driveIReachesModule) {
            EXPECT_EQ(0, status);
            EXPECT_TRUE(boxes.Boxes().empty());
            ReleasePicture(picture);
        } else if (!driveIExists) {
            EXPECT_EQ(-1, status);
            ExpectOneWarning(boxes, drawing);
            EXPECT_TRUE(IsUntouched(picture));
        }
    }
}

TEST(ImportWithFilterFixed, AnExtensionNotInTheTableWarnsAndLoadsNothing) {
    // In turn: an extension without a row, no extension, a dot that belongs to a folder name, and
    // a known extension that is not the last one. The third must not be read as ".cgm\plan" or
    // ".cgm", and the fourth counts as ".bak".
    for (const char* path : {"D:\\Drawings\\plan.wmf", "D:\\Drawings\\plan", "D:\\Draw.cgm\\plan",
                             "D:\\Drawings\\plan.cgm.bak"}) {
        SCOPED_TRACE(path);
        MessageBoxRecorder boxes;
        LoadRecorder loads;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(-1, ImportWithFilter(nullptr, path, "D:\\Filters", &picture, FALSE, nullptr));
        EXPECT_TRUE(loads.Paths().empty());
        ExpectOneWarning(boxes, path);
        EXPECT_TRUE(IsUntouched(picture));
    }
}

TEST(ImportWithFilterFixed, AModuleThatCannotBeUsedWarnsAndLeavesThePicture) {
    struct Row {
        const char* what;
        const char* variant;  // installed as cgmimp32.flt; null: nothing there
    } const rows[] = {
        {"no module in the folder", nullptr},
        {"module without GetFilterInfo", "no_info"},
        {"module without ImportGr", "no_import"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder temp;
        std::string module = temp.File("cgmimp32.flt");
        std::string drawing = temp.File("plan.cgm");
        if (row.variant) {
            ASSERT_TRUE(InstallFilter(row.variant, module));
        }
        // With no variant nothing was installed, so this load fails and Loaded() is false. The two
        // incomplete variants still load and still export their state, which lets the test see
        // whether they were called.
        HeldFilter filter(module);
        ASSERT_EQ(row.variant != nullptr, filter.Loaded());

        MessageBoxRecorder boxes;
        LoadRecorder loads;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(-1, ImportWithFilter(nullptr, drawing.c_str(), temp.Path().c_str(), &picture, FALSE, nullptr));
        EXPECT_EQ(Paths{module}, loads.Paths());
        ExpectOneWarning(boxes, drawing);
        // On this route the picture is cleared only after the module and both entry points are
        // found, so these failures leave the fill bytes in place. The registered route differs: it
        // returns a zeroed record.
        EXPECT_TRUE(IsUntouched(picture));
        // Record() reads through the state pointer, which is null when there was no module to
        // hold.
        if (row.variant) {
            EXPECT_EQ(0, filter.Record().calls) << "an incomplete filter was called";
            EXPECT_TRUE(filter.ReleaseAndCheckUnloaded()) << "the library kept the module loaded";
        }
    }
}

TEST(ImportWithFilterFixed, AFolderTooLongForTheModulePathWarnsAndLoadsNothing) {
    // The folder has 3 + 250 = 253 characters. With a backslash and the 12 characters of
    // "cgmimp32.flt" the module path would have 266, more than MAX_PATH (260) allows. The request
    // must be dropped before the loader sees a shortened path.
    std::string folder = "D:\\" + std::string(250, 'f');
    std::string drawing = "D:\\Drawings\\plan.cgm";
    MessageBoxRecorder boxes;
    LoadRecorder loads;
    FilterPicture picture = UntouchedPicture();
    EXPECT_EQ(-1, ImportWithFilter(nullptr, drawing.c_str(), folder.c_str(), &picture, FALSE, nullptr));
    EXPECT_TRUE(loads.Paths().empty());
    ExpectOneWarning(boxes, drawing);
}

// Which export name each entry point is found under, on both routes.
struct NamesRow {
    // The two numbers are positions in the library's lists of export names, counted from 0, as the
    // filter records them for the export that was called. "all_names" expects 0 for both because
    // the first name in the list wins, however many others the module exports.
    const char* variant;
    int info;
    int import;
};
const NamesRow kNameRows[] = {
    {"plain", 0, 0},   {"all_names", 0, 0},  {"decorated", 1, 2},
    {"upper", 2, 4},   {"mixed_case", 0, 1}, {"no_pref", 0, 0},
};

TEST(ImportWithFilterFixed, FindsEntryPointsUnderEachNameInListOrder) {
    for (const NamesRow& row : kNameRows) {
        SCOPED_TRACE(row.variant);
        TempFolder temp;
        std::string module = temp.File("dxf32.flt");
        ASSERT_TRUE(InstallFilter(row.variant, module));
        HeldFilter filter(module);
        ASSERT_TRUE(filter.Loaded());
        FilterPicture picture = UntouchedPicture();
        // The drawing is not created. The library hands on its path without needing the file, so a
        // missing drawing is no obstacle to these tests.
        EXPECT_EQ(0, ImportWithFilter(nullptr, temp.File("site.dxf").c_str(), temp.Path().c_str(), &picture,
                                      FALSE, nullptr));
        EXPECT_EQ(row.info, filter.Record().info.name);
        EXPECT_EQ(row.import, filter.Record().import.name);
        EXPECT_EQ(0, filter.Record().pref.count) << "this route never asks for preferences";
        ReleasePicture(picture);
    }
}

TEST(ImportWithFilterFixed, PassesItsArgumentsAndFreesThePreferences) {
    TempFolder temp;
    std::string module = temp.File("cgmimp32.flt");
    ASSERT_TRUE(InstallFilter("plain", module));
    HeldFilter filter(module);
    ASSERT_TRUE(filter.Loaded());
    // Makes GetFilterInfo hand back a preferences block; without one there would be no handle to
    // follow into ImportGr and no release to check.
    filter.Config().preferencesBytes = 64;
    FilterPicture picture = UntouchedPicture();
    // The window handle is made up. That is harmless here because this route does not call the
    // preferences export, even with the show flag TRUE, as the zero count at the end confirms.
    EXPECT_EQ(0, ImportWithFilter(nullptr, temp.File("plan.cgm").c_str(), temp.Path().c_str(), &picture, TRUE,
                                  reinterpret_cast<HWND>(0x1234)));
    // The reference points into the module's own memory and stays valid only while the filter is
    // held.
    const test_filter::Record& record = filter.Record();
    ASSERT_EQ(1, record.info.count);
    EXPECT_EQ(2u, record.info.arguments[0]);
    EXPECT_EQ(0u, record.info.arguments[1]);
    EXPECT_NE(0u, record.info.arguments[2]) << "no slot for the preferences handle";
    EXPECT_EQ(0u, record.info.arguments[3]);
    ASSERT_EQ(1, record.import.count);
    // The order numbers run across the filter's exports, so 2 means that exactly one call, the one
    // to GetFilterInfo, came before.
    EXPECT_EQ(2, record.import.order) << "ImportGr runs after GetFilterInfo";
    EXPECT_EQ(0u, record.import.arguments[0]);
    EXPECT_NE(0u, record.import.arguments[1]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&picture), record.import.arguments[2]);
    ASSERT_NE(nullptr, record.preferences);
    // The handle GetFilterInfo gave out must be the one ImportGr receives. The library keeps
    // ownership throughout and frees it once the import is over.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.preferences), record.import.arguments[3]);
    EXPECT_TRUE(IsFreedGlobal(record.preferences)) << "the preferences block was not freed";
    EXPECT_EQ(0, record.pref.count);
    ReleasePicture(picture);
}

TEST(ImportWithFilterFixed, ImportsWhateverGetFilterInfoAnswers) {
    // The registered route imports on an answer of 2 and gives up on 0, 1 and 3. This route
    // ignores the answer, and the preferences block must be freed in every case.
    for (int answer : {0, 1, 3, -1}) {
        SCOPED_TRACE(answer);
        TempFolder temp;
        std::string module = temp.File("cgmimp32.flt");
        ASSERT_TRUE(InstallFilter("plain", module));
        HeldFilter filter(module);
        filter.Config().infoResult = answer;
        filter.Config().preferencesBytes = 16;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(0, ImportWithFilter(nullptr, temp.File("plan.cgm").c_str(), temp.Path().c_str(), &picture,
                                      FALSE, nullptr));
        EXPECT_EQ(1, filter.Record().import.count);
        EXPECT_TRUE(IsFreedGlobal(filter.Record().preferences));
        ReleasePicture(picture);
    }
}

TEST(ImportWithFilterFixed, ZeroesThePictureBeforeTheFilterFillsIt) {
    TempFolder temp;
    std::string module = temp.File("cgmimp32.flt");
    ASSERT_TRUE(InstallFilter("plain", module));
    HeldFilter filter(module);
    // A filter of this kind leaves the record as it received it, so the bytes seen afterwards are
    // those the library prepared. A status of 0 with an empty picture still counts as success.
    filter.Config().picture = test_filter::PictureKind::None;
    FilterPicture picture = UntouchedPicture();
    EXPECT_EQ(0, ImportWithFilter(nullptr, temp.File("plan.cgm").c_str(), temp.Path().c_str(), &picture, FALSE,
                                  nullptr));
    EXPECT_TRUE(IsZero(picture));
}

// The 272-byte file record (FILESPEC): zero but for the path at offset 8.
// A path with no form that fits the record is refused, not cut: cut, it
// would name another file (its 259-character prefix).
TEST(ImportWithFilterFixed, GivesTheFilterTheShortPathOrElseTheLongOne) {
    TempFolder temp;
    std::string module = temp.File("cgmimp32.flt");
    ASSERT_TRUE(InstallFilter("plain", module));
    struct Row {
        const char* what;
        std::string drawing;
        bool exists;
        bool fits;
    } const rows[] = {
        {"a file with a long name", temp.File("A long drawing name.cgm"), true, true},
        {"a file that does not exist (no short form)", temp.File("Missing drawing name.cgm"), false, true},
        {"a 280-character path", temp.Path() + "\\" + std::string(280 - temp.Path().size() - 5, 'p') + ".cgm",
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.exists) {
            ASSERT_TRUE(MakeFile(row.drawing));
        }
        // Loading through a new holder resets the state for each row, so the counts and the file
        // record belong to this row's call alone.
        HeldFilter filter(module);
        FilterPicture picture = UntouchedPicture();
        if (!row.fits) {
            // Its first 259 characters name a file beside it.
            ASSERT_EQ(280u, row.drawing.size());
            // With this file in place a path cut to 259 characters would name something that
            // exists, so handing on a cut path could pass for a success. The return code and the
            // zero import count rule that out.
            ASSERT_TRUE(MakeFile(row.drawing.substr(0, 259)));
            EXPECT_EQ(farimg::kPathDoesNotFit,
                      ImportWithFilter(nullptr, row.drawing.c_str(), temp.Path().c_str(), &picture, FALSE, nullptr));
            EXPECT_EQ(0, filter.Record().import.count) << "the filter was handed a cut path";
            continue;
        }
        EXPECT_EQ(0, ImportWithFilter(nullptr, row.drawing.c_str(), temp.Path().c_str(), &picture, FALSE, nullptr));
        std::uint8_t expected[272] = {};
        std::string path = ExpectedSpecPath(row.drawing);
        // The record leaves 260 bytes for the path: at most 259 characters, then a terminator that
        // the zeroed array already holds. The comparison covers all 272 bytes, so stray data after
        // the path fails as well.
        ASSERT_LT(path.size(), 260u);
        std::memcpy(expected + 8, path.c_str(), path.size());
        EXPECT_EQ(0, std::memcmp(expected, filter.Record().fileSpec, sizeof expected))
            << "expected path " << path << ", got "
            << std::string(reinterpret_cast<const char*>(filter.Record().fileSpec + 8), 0, 259).c_str();
        ReleasePicture(picture);
    }
}

TEST(ImportWithFilter, PassesTheFiltersFailureCodeThroughOnBothRoutes) {
    FarandoleRegistry registry;
    TempFolder temp;
    std::string fixedModule = temp.File("cgmimp32.flt");
    std::string registered = temp.File("drawings.flt");
    ASSERT_TRUE(InstallFilter("plain", fixedModule));
    ASSERT_TRUE(InstallFilter("plain", registered));
    ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", "cdr", registered));
    // One drawing goes by the built-in table and the other by the registry, since "cdr" has no
    // built-in row. The same codes must come back from both.
    struct Route {
        const char* drawing;
        const std::string& module;
    } const routes[] = {{"plan.cgm", fixedModule}, {"plan.cdr", registered}};
    // Two of these are codes the library also returns by itself: -1 with a warning on the fixed
    // route, and 5301 when nothing was imported. Here they come from the filter, so the import
    // count must be 1 and no box may appear.
    for (std::int32_t code : {7, 5301, -1, 0x7FFFFFFF}) {
        for (const Route& route : routes) {
            const char* name = route.drawing;
            SCOPED_TRACE(std::string(name) + " " + std::to_string(code));
            HeldFilter filter(route.module);
            filter.Config().importStatus = code;
            filter.Config().picture = test_filter::PictureKind::None;
            MessageBoxRecorder boxes;
            FilterPicture picture = UntouchedPicture();
            EXPECT_EQ(code, ImportWithFilter(nullptr, temp.File(name).c_str(), temp.Path().c_str(), &picture,
                                             FALSE, nullptr));
            EXPECT_EQ(1, filter.Record().import.count);
            EXPECT_TRUE(boxes.Boxes().empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Registered filters

// A registered filter module in a folder of the test.
struct Registered {
    // The order of these members matters: the module path is built from the folder in the
    // initialiser, so the folder has to be constructed first.
    TempFolder temp;
    std::string module;
    explicit Registered(const char* variant = "plain") : module(temp.File("registered.flt")) {
        // A fatal assertion cannot be used in a constructor, so a failed copy is reported here and
        // the test goes on.
        EXPECT_TRUE(InstallFilter(variant, module));
    }
};

// Removes one value from a registration that already exists, which gives a test an entry lacking
// something a complete one has. It returns false if the key cannot be opened or the value is not
// there.
bool DeleteHklmValue(const std::string& filter, const char* value) {
    HKEY key;
    std::string name = std::string(farimg_test::kImportFiltersKey) + "\\" + filter;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    bool ok = RegDeleteValueA(key, value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Stores the bytes exactly as given. The size is the caller's, so a string can be written without
// its terminator, which a helper working with C strings would add.
bool SetHklmRaw(const std::string& filter, const char* value, const void* data, DWORD size) {
    HKEY key;
    std::string name = std::string(farimg_test::kImportFiltersKey) + "\\" + filter;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    bool ok = RegSetValueExA(key, value, 0, REG_SZ, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

TEST(ImportWithFilterRegistered, TwoExtensionsInOneValueAreBothFound) {
    FarandoleRegistry registry;
    Registered filter;
    ASSERT_TRUE(registry.AddImportFilter("Vector Drawings", "ExtensionsEx", "cdr CCX", filter.module));
    // The names cover both words of the list and differ in case from it in both directions: "CCX"
    // is registered in capitals, while "Cdr" is asked for against a lower-case "cdr". The folder
    // argument names a place that plays no part on this route.
    for (const char* name : {"logo.cdr", "LOGO.CCX", "logo.Cdr"}) {
        SCOPED_TRACE(name);
        HeldFilter held(filter.module);
        MessageBoxRecorder boxes;
        LoadRecorder loads;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File(name).c_str(), "D:\\unused", &picture, FALSE,
                                      nullptr));
        EXPECT_EQ(Paths{filter.module}, loads.Paths());
        EXPECT_EQ(held.Record().picture, picture.metafile);
        EXPECT_TRUE(boxes.Boxes().empty());
        ReleasePicture(picture);
        EXPECT_TRUE(held.ReleaseAndCheckUnloaded()) << "the library kept the module loaded";
    }
}

TEST(ImportWithFilterRegistered, ARegistrationWithBothValuesIsJudgedByExtensionsExAlone) {
    FarandoleRegistry registry;
    Registered filter;
    // Both calls name the same registration, so one entry ends up with two extension values.
    ASSERT_TRUE(registry.AddImportFilter("Both", "Extensions", "cdr", filter.module));
    ASSERT_TRUE(registry.AddImportFilter("Both", "ExtensionsEx", "mix", filter.module));
    HeldFilter held(filter.module);
    FilterPicture picture = UntouchedPicture();
    // "cdr" stands in the older value alone and must not be found. The call count of 0 shows that
    // the filter was not even asked for its information before the miss was reported.
    EXPECT_EQ(5301, ImportWithFilter(nullptr, filter.temp.File("a.cdr").c_str(), "", &picture, FALSE, nullptr));
    EXPECT_EQ(0, held.Record().calls);
    EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File("a.mix").c_str(), "", &picture, FALSE, nullptr));
    EXPECT_EQ(1, held.Record().import.count);
    ReleasePicture(picture);
}

TEST(ImportWithFilterRegistered, ExtensionsCountsWhenThereIsNoExtensionsEx) {
    FarandoleRegistry registry;
    Registered filter;
    // The extension asked for below is the second word, so the older value too has to be split as
    // a list.
    ASSERT_TRUE(registry.AddImportFilter("Old", "Extensions", "mix ccx", filter.module));
    HeldFilter held(filter.module);
    FilterPicture picture = UntouchedPicture();
    EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File("a.ccx").c_str(), "", &picture, FALSE, nullptr));
    ReleasePicture(picture);
}

TEST(ImportWithFilterRegistered, AMatchWithoutPathLeavesTheSearchToALaterOne) {
    FarandoleRegistry registry;
    Registered filter;
    // Subkeys are enumerated in name order: "A" comes before "B".
    ASSERT_TRUE(registry.AddImportFilter("A without path", "ExtensionsEx", "cdr", "unused"));
    // The entry still matches "cdr" but no longer says where its module is. The search has to pass
    // over it and go on to the next match, not end with a miss.
    ASSERT_TRUE(DeleteHklmValue("A without path", "Path"));
    ASSERT_TRUE(registry.AddImportFilter("B with path", "ExtensionsEx", "cdr", filter.module));
    HeldFilter held(filter.module);
    LoadRecorder loads;
    FilterPicture picture = UntouchedPicture();
    EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File("a.cdr").c_str(), "", &picture, FALSE, nullptr));
    EXPECT_EQ(Paths{filter.module}, loads.Paths());
    ReleasePicture(picture);
}

TEST(ImportWithFilterRegistered, NothingImportedIs5301WithoutAMessage) {
    struct Row {
        const char* what;
        const char* variant;    // registered module; null: registration names a missing file
        const char* extensions; // registered for; null: no registration
        std::int32_t infoResult;
        bool nullPicture;
    } const rows[] = {
        {"no registration", "plain", nullptr, 2, false},
        {"registered for other extensions", "plain", "ccx mix", 2, false},
        {"no picture record", "plain", "cdr", 2, true},
        {"module not loadable", nullptr, "cdr", 2, false},
        {"no GetFilterInfo", "no_info", "cdr", 2, false},
        {"no ImportGr", "no_import", "cdr", 2, false},
        {"GetFilterInfo answers 0", "plain", "cdr", 0, false},
        {"GetFilterInfo answers 1", "plain", "cdr", 1, false},
        {"GetFilterInfo answers 3", "plain", "cdr", 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FarandoleRegistry registry;
        // A module is installed in each row, even when the registration will name a missing file.
        // The test can then hold it and show that this neighbour was not used instead.
        Registered filter(row.variant ? row.variant : "plain");
        std::string registeredPath = row.variant ? filter.module : filter.temp.File("missing.flt");
        if (row.extensions) {
            ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", row.extensions, registeredPath));
        }
        HeldFilter held(filter.module);
        if (held.Loaded()) {
            // Only an answer of 2 leads to an import on this route. The rows with 0, 1 and 3 stop
            // after GetFilterInfo has handed out its block, and the library still has to free that
            // block.
            held.Config().infoResult = row.infoResult;
            held.Config().preferencesBytes = 32;
        }
        MessageBoxRecorder boxes;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(5301, ImportWithFilter(nullptr, filter.temp.File("logo.cdr").c_str(), filter.temp.Path().c_str(),
                                         row.nullPicture ? nullptr : &picture, FALSE, nullptr));
        EXPECT_TRUE(boxes.Boxes().empty());
        if (!row.nullPicture) {
            // The record is cleared on each of these failures, even when there is no registration,
            // so a caller finds no stale handle in it. With a null picture there is nothing to
            // clear or check.
            EXPECT_TRUE(IsZero(picture));
        }
        if (held.Loaded()) {
            EXPECT_EQ(0, held.Record().import.count) << "the filter was asked to import";
            // The handle stays null in rows where GetFilterInfo was not reached, and a null handle
            // says nothing about freeing.
            if (held.Record().preferences) {
                EXPECT_TRUE(IsFreedGlobal(held.Record().preferences)) << "the preferences block was not freed";
            }
            EXPECT_TRUE(held.ReleaseAndCheckUnloaded()) << "the library kept the module loaded";
        }
    }
}

TEST(ImportWithFilterRegistered, ShowsPreferencesOnlyWhenAskedAndExported) {
    // The preferences export is optional: "no_pref" is asked to show them and still imports.
    // "upper" shows that the export is looked up under its other names too.
    struct Row {
        const char* variant;
        BOOL show;
        int prefCalls;
    } const rows[] = {
        {"plain", FALSE, 0},
        {"plain", TRUE, 1},
        {"upper", TRUE, 1},
        {"no_pref", TRUE, 0},
    };
    // An invented handle is enough, because the filter just records its arguments; what counts is
    // that the value arrives unchanged.
    HWND parent = reinterpret_cast<HWND>(0x4321);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.variant) + (row.show ? " shown" : " not shown"));
        FarandoleRegistry registry;
        Registered filter(row.variant);
        ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", "cdr", filter.module));
        HeldFilter held(filter.module);
        held.Config().preferencesBytes = 8;
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File("logo.cdr").c_str(), "", &picture, row.show, parent));
        const test_filter::Record& record = held.Record();
        EXPECT_EQ(row.prefCalls, record.pref.count);
        if (row.prefCalls) {
            EXPECT_EQ(0u, record.pref.arguments[0]);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(parent), record.pref.arguments[1]);
            // Preferences and import must work on the same block, otherwise what was chosen in the
            // first would be lost to the second. It is freed after both have had it.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.preferences), record.pref.arguments[2]);
            EXPECT_EQ(0u, record.pref.arguments[3]);
            EXPECT_LT(record.pref.order, record.import.order) << "preferences come before the import";
        }
        EXPECT_EQ(1, record.import.count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.preferences), record.import.arguments[3]);
        EXPECT_TRUE(IsFreedGlobal(record.preferences));
        ReleasePicture(picture);
    }
}

TEST(ImportWithFilterRegistered, FindsEntryPointsUnderEachNameInListOrder) {
    // The same table drives the test of the built-in route, so the two routes cannot come to
    // differ in their search order unnoticed.
    for (const NamesRow& row : kNameRows) {
        SCOPED_TRACE(row.variant);
        FarandoleRegistry registry;
        Registered filter(row.variant);
        ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", "mix", filter.module));
        HeldFilter held(filter.module);
        FilterPicture picture = UntouchedPicture();
        EXPECT_EQ(0, ImportWithFilter(nullptr, filter.temp.File("a.mix").c_str(), "", &picture, FALSE, nullptr));
        EXPECT_EQ(row.info, held.Record().info.name);
        EXPECT_EQ(row.import, held.Record().import.name);
        ReleasePicture(picture);
    }
}

// ---------------------------------------------------------------------------
// FindRegisteredFilter

TEST(FindRegisteredFilter, TakesTheExtensionWithOrWithoutItsDot) {
    FarandoleRegistry registry;
    ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", "CDR", "C:\\Filters\\drawings.flt"));
    for (const char* extension : {"cdr", ".cdr", ".CDR"}) {
        // The buffer starts with text in it, so the miss below can tell an emptied buffer from one
        // that was not written.
        char path[261] = "junk";
        EXPECT_EQ(1, farimg::FindRegisteredFilter(extension, path, sizeof path)) << extension;
        EXPECT_STREQ("C:\\Filters\\drawings.flt", path);
    }
    // One leading dot is dropped, so "..cdr" is looked up as ".cdr" and misses. "cd" shows that a
    // word of the list has to match in full and not by its beginning. "mix" is not registered.
    for (const char* extension : {"..cdr", "cd", "mix"}) {
        char path[261] = "junk";
        EXPECT_EQ(0, farimg::FindRegisteredFilter(extension, path, sizeof path)) << extension;
        EXPECT_STREQ("", path) << "the buffer is emptied on a miss";
    }
}

TEST(FindRegisteredFilter, AnExtensionsExValueTooLongForItsBufferLeavesExtensions) {
    FarandoleRegistry registry;
    // The value has 300 + 1 + 3 = 304 characters and ends in the extension asked for. It is
    // treated as absent, not searched in part: "cdr" misses, and "mix" is found through the older
    // value, which a readable ExtensionsEx would have overruled.
    std::string longList = std::string(300, 'x') + " cdr";
    ASSERT_TRUE(registry.AddImportFilter("Long", "ExtensionsEx", longList, "C:\\long.flt"));
    ASSERT_TRUE(registry.AddImportFilter("Long", "Extensions", "mix", "C:\\long.flt"));
    char path[261];
    EXPECT_EQ(0, farimg::FindRegisteredFilter("cdr", path, sizeof path));
    EXPECT_EQ(1, farimg::FindRegisteredFilter("mix", path, sizeof path));
}

// Registry data need not carry a terminator; a path that fills the caller's
// buffer without one cannot be used as a path.
TEST(FindRegisteredFilter, RefusesAPathValueThatLeavesNoRoomForItsTerminator) {
    FarandoleRegistry registry;
    const std::string module = "C:\\Filters\\drawings.flt";
    ASSERT_TRUE(registry.AddImportFilter("Drawings", "ExtensionsEx", "cdr", "unused"));
    // Replaces the path written above with 23 characters and no terminator.
    ASSERT_TRUE(SetHklmRaw("Drawings", "Path", module.data(), static_cast<DWORD>(module.size())));
    // The buffer has exactly the 23 bytes of the data, so the value can be read but cannot be
    // ended. The lookup must report a miss and leave an empty string, not 23 characters that run
    // on into whatever follows.
    std::vector<char> exact(module.size(), 'j');
    EXPECT_EQ(0, farimg::FindRegisteredFilter("cdr", exact.data(), static_cast<DWORD>(exact.size())));
    EXPECT_EQ('\0', exact[0]);
    char roomy[261];
    // Filled with a letter so that the comparison succeeds only if the lookup wrote the terminator
    // itself.
    std::memset(roomy, 'j', sizeof roomy);
    EXPECT_EQ(1, farimg::FindRegisteredFilter("cdr", roomy, sizeof roomy));
    EXPECT_STREQ(module.c_str(), roomy);
}

// A host loads filters of its own width only, and finds their registrations in
// its own registry view: a 64-bit host the native key, a 32-bit host on 64-bit
// Windows the key under Wow6432Node, where the registrations of 32-bit filters
// land. A registration in the other view only is not the host's.
TEST(FindRegisteredFilter, ReadsTheRegistryViewOfItsOwnWidth) {
    FarandoleRegistry registry;
    // Used as an extra access flag that selects the other view. It is 0 on a system with a single
    // view, where both registrations land in the same place.
    const REGSAM other = farimg_test::OtherRegistryView();
    ASSERT_TRUE(registry.AddImportFilter("Own width", "ExtensionsEx", "cdr", "C:\\Filters\\own.flt"));
    ASSERT_TRUE(registry.AddImportFilter("Other width", "ExtensionsEx", "mix", "C:\\Filters\\other.flt", other));
    const std::string otherKey = std::string(farimg_test::kImportFiltersKey) + "\\Other width";
    HKEY key;
    // Confirms that the second registration really exists where it was meant to go. Otherwise the
    // miss expected below could come from a write that did not happen.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, otherKey.c_str(), 0, KEY_READ | other, &key));
    RegCloseKey(key);
    if (other) {
        // The views are apart, so the lookup below has something to tell.
        ASSERT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, otherKey.c_str(), 0, KEY_READ, &key));
    }

    char path[261];
    EXPECT_EQ(1, farimg::FindRegisteredFilter("cdr", path, sizeof path));
    EXPECT_STREQ("C:\\Filters\\own.flt", path);
    // A system of one view has both registrations in it.
    EXPECT_EQ(other ? 0 : 1, farimg::FindRegisteredFilter("mix", path, sizeof path))
        << "a " << 8 * sizeof(void*) << "-bit process, the other view 0x" << std::hex << other;
}

// ---------------------------------------------------------------------------
// GetFilterEntryPoint

TEST(GetFilterEntryPoint, ReturnsTheFirstExportedNameOfTheList) {
    struct Row {
        const char* variant;
        const char* info;    // the export expected for each list; null: none
        const char* pref;
        const char* import;
    } const rows[] = {
        {"all_names", "GetFilterInfo", "GetFilterPref", "ImportGR"},
        {"decorated", "GetFilterInfo@16", "GetFilterPref@16", "ImportGR@16"},
        {"upper", "GETFILTERINFO", "GETFILTERPREF", "IMPORTGR"},
        {"mixed_case", "GetFilterInfo", "GetFilterPref", "ImportGr"},
        {"no_info", nullptr, "GetFilterPref", "ImportGR"},
        {"no_import", "GetFilterInfo", "GetFilterPref", nullptr},
        {"no_pref", "GetFilterInfo", nullptr, "ImportGR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variant);
        // Loaded straight from the build's filter folder: these lookups need no state and no
        // installed copy, just the module's exports.
        HMODULE module = LoadLibraryA(farimg_test::FilterModule(row.variant).c_str());
        ASSERT_NE(nullptr, module);
        auto expected = [&](const char* name) { return name ? GetProcAddress(module, name) : nullptr; };
        // A null result on both sides would compare equal. This makes sure that the export a row
        // expects is really in the module before the library's answer is held against it.
        if (row.info) {
            ASSERT_NE(nullptr, expected(row.info));
        }
        // Comparing addresses shows which name was chosen, provided the exports are separate
        // functions. For a row without a name both sides must be null.
        EXPECT_EQ(expected(row.info), farimg::GetFilterEntryPoint(module, farimg::kGetFilterInfoNames));
        EXPECT_EQ(expected(row.pref), farimg::GetFilterEntryPoint(module, farimg::kGetFilterPrefNames));
        EXPECT_EQ(expected(row.import), farimg::GetFilterEntryPoint(module, farimg::kImportGrNames));
        FreeLibrary(module);
    }
}

}  // namespace
