// The MHT extractor's byte work alone, built natively (the scanners and the
// decoder need no system call): reads ARCHIVE, finds and decodes every part as
// extract_from_mht does, writes nothing. Prints "seconds N" and the part count.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extract/mht_parts.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 1;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // Buffers as the library takes them: malloc, not zero-filled.
    auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    if (!text) return 1;
    std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    text[got] = '\0';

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
    farimg::WalkMht(text, static_cast<std::int32_t>(got), farimg::MhtPartSink{&totals, take});
    const int parts = totals.parts;
    const long long bytes = totals.bytes;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::free(text);
    std::printf("seconds %.6f\nparts %d\nbytes %lld\n", seconds, parts, bytes);
    return parts > 0 ? 0 : 1;
}
