// The MHT extractor's byte work alone, built natively (the scanners and the
// decoder need no system call): reads ARCHIVE on through a file source with a
// buffer of the library's size, finds and decodes every part as
// extract_from_mht does, writes nothing. Prints "seconds N" and the part count.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/mht_parts.h"

namespace {

bool ReadAt(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    auto* file = static_cast<std::FILE*>(context);
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(destination, 1, size, file) == size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 1;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    if (size < 0) return 1;
    // The window of the library's file source (frame/file_source.h).
    static std::uint8_t window[1 << 16];
    farimg::ByteSource archive =
        farimg::FileSource(ReadAt, file, static_cast<std::uint64_t>(size), window, sizeof window);

    struct Totals {
        int parts;
        long long bytes;
    } totals{0, 0};
    auto take = [](void* context, const farimg::MhtPartBody& part) {
        auto* t = static_cast<Totals*>(context);
        ++t->parts;
        t->bytes += part.count;
        return true;
    };
    farimg::WalkMht(archive, farimg::MhtPartSink{&totals, take});
    std::fclose(file);
    const int parts = totals.parts;
    const long long bytes = totals.bytes;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds %.6f\nparts %d\nbytes %lld\n", seconds, parts, bytes);
    return parts > 0 ? 0 : 1;
}
