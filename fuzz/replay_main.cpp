// Feeds every file under the folders (or the files) named on the command line
// through every fuzz target: the seeds and the regression cases, run natively
// under the sanitizers by the test command. Any report ends the process with a
// failure; otherwise it prints what it ran and exits 0.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"

// Allocations above this fail the run, as libFuzzer's -malloc_limit_mb does
// while fuzzing: no input of the test tree may make the code allocate more
// than its own sizes allow.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64:detect_leaks=1"; }

namespace {

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

#define FARIMG_TARGET_ROW(name) {#name, Fuzz_##name},
constexpr Target kTargets[] = {FARIMG_FUZZ_TARGETS(FARIMG_TARGET_ROW)};
#undef FARIMG_TARGET_ROW

void Collect(const std::string& path, std::vector<std::string>* files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "SOURCES.md" || name == "README.md") continue;
        Collect(path + "/" + name, files);
    }
    closedir(dir);
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) Collect(argv[i], &files);
    for (const std::string& path : files) {
        std::vector<std::uint8_t> bytes;
        if (!ReadFile(path, &bytes)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
            return 2;
        }
        for (const Target& target : kTargets) {
            // An exact-size copy, so that a read one byte past the input is caught.
            auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
            if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
            target.run(copy, bytes.size());
            std::free(copy);
        }
    }
    std::printf("fuzz_replay: %zu inputs through %zu targets, no fault\n", files.size(),
                sizeof kTargets / sizeof kTargets[0]);
    return 0;
}
