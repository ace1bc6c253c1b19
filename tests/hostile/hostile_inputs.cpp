/*
 * Derives damaged copies of a seed file in memory, each paired with a name telling what was done.
 * Walkers first locate the fields worth damaging: chunk headers for RIFF, segment lengths for
 * JPEG. The builders then copy the whole seed per variant and alter, cut or replace bytes in the
 * copy, so variants are independent of one another and the seed stays intact. RiffVariants joins
 * the general builders, while AviVariants keeps its own chunk list because it needs ids, sizes and
 * the position within the movie data. Pseudo-random content depends only on the state passed in.
 */
#include "hostile/hostile_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostile_test {
namespace {

// Reads little-endian; the caller must ensure that at + 4 bytes exist. The top byte is widened to
// unsigned before the shift, since as a promoted int a value of 0x80 or more would land in the
// sign bit.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void PutU32(Bytes* b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
bool IdIs(const Bytes& b, std::size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

// The name shows the offset in decimal and the value in hexadecimal; snprintf cuts it to 63
// characters if the text is longer.
std::string Name(const char* what, std::size_t at, std::uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s at %u = 0x%X", what, static_cast<unsigned>(at), static_cast<unsigned>(value));
    return text;
}

// Chunks from `at` to `end`: size fields collected, lists entered.
void WalkChunks(const Bytes& b, std::size_t at, std::size_t end, std::size_t limit, std::vector<std::size_t>* out) {
    // A header needs eight bytes, four of id and four of size. The limit is compared with the
    // shared output, so it covers nested lists together with the outer level.
    while (at + 8 <= end && out->size() < limit) {
        out->push_back(at + 4);
        std::uint64_t size = U32(b, at + 4);
        // Odd-sized chunks are followed by a pad byte: a chunk at 12 of size 5 puts the next at 12
        // + 8 + 5 + 1 = 26. The sum is 64-bit so that a size near 0xFFFFFFFF does not wrap and
        // send the walk backwards.
        std::uint64_t next = at + 8 + size + (size & 1);
        // A list's first four data bytes are its type, so its children start at at + 12. Their end
        // is clamped to the parent's, which keeps an overstated list size from leading the walk
        // outside.
        if ((IdIs(b, at, "LIST") || IdIs(b, at, "RIFF")) && at + 12 <= end)
            WalkChunks(b, at + 12, static_cast<std::size_t>(std::min<std::uint64_t>(next, end)), limit, out);
        if (next > end) break;
        at = static_cast<std::size_t>(next);
    }
}

void PutU16(Bytes* b, std::size_t at, std::uint16_t v) {
    (*b)[at] = static_cast<std::uint8_t>(v);
    (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A chunk of a RIFF file as the variants need it.
struct Chunk {
    std::size_t at;  // its header
    std::string id;
    // The size as stored in the header, not clamped to the file's end.
    std::uint32_t size;
    bool inMovie;    // inside LIST movi
    int moviIndex;   // its place among the movie chunks, or -1
};

// Same walk as WalkChunks, but recording whole headers, a parent before its children. The movie
// index is local to each call, so it restarts at 0 in every list nested within the movie data.
void ListChunks(const Bytes& b, std::size_t at, std::size_t end, bool inMovie, std::vector<Chunk>* out) {
    int moviIndex = 0;
    while (at + 8 <= end && out->size() < 4096) {
        std::uint64_t size = U32(b, at + 4);
        std::string id(reinterpret_cast<const char*>(&b[at]), 4);
        // The movi list itself is recorded with the caller's inMovie; only its children get true,
        // so its own header still counts as one outside the movie data.
        out->push_back({at, id, static_cast<std::uint32_t>(size), inMovie, inMovie ? moviIndex++ : -1});
        std::uint64_t next = at + 8 + size + (size & 1);
        if ((id == "LIST" || id == "RIFF") && at + 12 <= end) {
            bool movie = inMovie || IdIs(b, at + 8, "movi");
            ListChunks(b, at + 12, static_cast<std::size_t>(std::min<std::uint64_t>(next, end)), movie, out);
        }
        if (next > end) break;
        at = static_cast<std::size_t>(next);
    }
}

}  // namespace

// The random files start from state + 1 so that they do not draw the same sequence as the flips.
std::vector<Variant> RiffVariants(const Bytes& seed, std::size_t fields, std::uint32_t state) {
    std::vector<Variant> all = Truncations(seed, RiffSizeFields(seed, fields));
    auto oversized = OversizedRiff(seed, fields);
    auto flips = Flips(seed, 12, state);
    auto random = RandomFiles(seed, 12, state + 1);
    for (auto* more : {&oversized, &flips, &random}) all.insert(all.end(), more->begin(), more->end());
    return all;
}

std::vector<Variant> AviVariants(const Bytes& seed) {
    std::vector<Variant> out;
    std::vector<Chunk> chunks;
    ListChunks(seed, 0, seed.size(), false, &chunks);
    auto add = [&](const std::string& name, Bytes bytes) { out.push_back({name, std::move(bytes)}); };
    auto set32 = [&](const char* what, std::size_t at, std::uint32_t value) {
        // Offsets come from declared chunk sizes, which may run past the end of the seed; a field
        // that does not fit yields no variant.
        if (at + 4 > seed.size()) return;
        Bytes b = seed;
        PutU32(&b, at, value);
        add(Name(what, at, value), std::move(b));
    };
    auto set16 = [&](const char* what, std::size_t at, std::uint16_t value) {
        if (at + 2 > seed.size()) return;
        Bytes b = seed;
        PutU16(&b, at, value);
        add(Name(what, at, value), std::move(b));
    };
    // The movie data's own chunks: the first two only, the others are alike.
    auto header = [](const Chunk& c) { return !c.inMovie || c.moviIndex < 2; };

    // Three cuts per header: before it, between id and size, and just after it. An empty chunk's
    // end is also the next header's start, hence the sort, which unique needs, and the removal of
    // duplicates.
    std::vector<std::size_t> cuts;
    for (const Chunk& c : chunks) {
        if (!header(c)) continue;
        for (std::size_t at : {c.at, c.at + 4, c.at + 8}) cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t at : cuts)
        if (at < seed.size())
            add(Name("cut at header", at, 0), Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(at)));

    for (const Chunk& c : chunks) {
        if (!header(c)) continue;
        // 0xFFFFFFF8 plus the eight header bytes is exactly 2^32, which becomes 0 in 32-bit
        // arithmetic.
        for (std::uint32_t size : {0u, 0xFFFFFFFFu, 0xFFFFFFF8u, c.size + 1}) set32("chunk size", c.at + 4, size);
    }

    for (const Chunk& c : chunks) {
        const std::size_t data = c.at + 8;
        if (c.id == "avih" && c.size >= 56) {
            set32("dwTotalFrames", data + 16, 0x7FFFFFFF);
            for (std::uint32_t streams : {0u, U32(seed, data + 24) + 1, 0xFFFFFFFFu})
                set32("dwStreams", data + 24, streams);
        } else if (c.id == "strh" && c.size >= 48) {
            set32("dwScale", data + 20, 0);
            set32("dwRate", data + 24, 0);
            set32("dwStart", data + 28, 0x7FFFFFFF);
            set32("dwStart", data + 28, 0xFFFFFFFF);
            // The last value exceeds the stored length by 1048584, so it is wrong yet far less
            // extreme than the others.
            for (std::uint32_t length : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, U32(seed, data + 32) + (1u << 20) + 8})
                set32("dwLength", data + 32, length);
            set32("dwSampleSize", data + 44, 0);
            set32("dwSampleSize", data + 44, 0xFFFFFFFF);
        } else if (c.id == "strf" && c.size >= 40 && U32(seed, data) == 40) {
            set32("biSize", data, 0xFFFFFFFF);
            set32("biWidth", data + 4, 0x7FFFFFFF);
            set32("biHeight", data + 8, 0x80000000);
            set16("biBitCount", data + 14, 0xFFFF);
            set32("biClrUsed", data + 32, 0xFFFFFFFF);
        } else if ((c.id == "strf" || c.id == "fmt ") && c.size >= 16 && c.size < 40) {
            set16("nChannels", data + 2, 0);
            set32("nSamplesPerSec", data + 4, 0);
            set16("nBlockAlign", data + 12, 0);
            set16("wBitsPerSample", data + 14, 0);
            // A 16-byte format ends before cbSize, so the field is touched only from 18 bytes on.
            if (c.size >= 18) set16("cbSize", data + 16, 0xFFFF);
        } else if (c.id == "idx1" && c.size >= 32) {
            // Entries take 16 bytes: id, flags, offset, size. At least 32 bytes means two entries,
            // which the overlap below needs. The first, middle and last are damaged: 64 bytes give
            // entries 0, 2 and 3, while 32 bytes give 0, 1 and 1, repeating the last one's
            // variants.
            const std::uint32_t count = c.size / 16;
            for (std::uint32_t e : {0u, count / 2, count - 1}) {
                const std::size_t entry = data + 16 * e;
                set32("entry offset", entry + 8, 0xFFFFFF00);
                set32("entry offset", entry + 8, 0);
                set32("entry size", entry + 12, 0xFFFFFFF8);
                // The first two characters of an entry's id are the stream number: 9 in one case,
                // not a number in the other.
                for (const char* id : {"09dc", "xxdc"}) {
                    Bytes b = seed;
                    std::memcpy(&b[entry], id, 4);
                    add(Name(id, entry, 0), std::move(b));
                }
            }
            // The second entry of the first stream moved onto the first one.
            set32("entry offset", data + 16 + 8, U32(seed, data + 8));
        }
    }
    return out;
}

std::uint32_t NextRandom(std::uint32_t* state) {
    // Zero would stay zero through every shift and xor, so a fixed nonzero constant replaces it.
    std::uint32_t x = *state ? *state : 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *state = x;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
    Bytes b(size);
    // Takes the top byte of each draw. The seed is a by-value copy, so the caller's state does not
    // advance.
    for (auto& byte : b) byte = static_cast<std::uint8_t>(NextRandom(&seed) >> 24);
    return b;
}

std::vector<std::size_t> RiffSizeFields(const Bytes& file, std::size_t limit) {
    std::vector<std::size_t> fields;
    WalkChunks(file, 0, file.size(), limit, &fields);
    return fields;
}

std::vector<std::size_t> JpegLengthFields(const Bytes& file, std::size_t limit) {
    std::vector<std::size_t> fields;
    // Skips the two-byte start-of-image marker.
    std::size_t at = 2;
    while (at + 4 <= file.size() && fields.size() < limit && file[at] == 0xFF) {
        std::uint8_t marker = file[at + 1];
        // Stops at start of scan or end of image, after which no further segment lengths are to be
        // read this way.
        if (marker == 0xDA || marker == 0xD9) break;
        fields.push_back(at + 2);
        // The length counts its own two bytes but not the marker: at 2 with length 16, the next
        // marker is at 20. Even a length of 0 advances by two, so the loop ends.
        at += 2 + (file[at + 2] << 8 | file[at + 3]);
    }
    return fields;
}

std::vector<Variant> Truncations(const Bytes& seed, const std::vector<std::size_t>& fields) {
    // For an empty seed the last entry wraps to the largest size_t, and the cut < seed.size() test
    // below drops it with all the others.
    std::vector<std::size_t> cuts{0, 1, 2, 4, 8, 12, 16, seed.size() / 4, seed.size() / 2, seed.size() * 3 / 4,
                                  seed.size() - 1};
    for (std::size_t f : fields) {
        // For a 32-bit field at f these cut through its middle, right after it, and one byte into
        // the data that follows.
        cuts.push_back(f + 2);
        cuts.push_back(f + 4);
        cuts.push_back(f + 5);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Variant> out;
    for (std::size_t cut : cuts)
        if (cut < seed.size()) out.push_back({Name("cut", cut, 0), Bytes(seed.begin(), seed.begin() + cut)});
    return out;
}

std::vector<Variant> OversizedRiff(const Bytes& seed, std::size_t limit) {
    std::vector<Variant> out;
    for (std::size_t f : RiffSizeFields(seed, limit)) {
        for (std::uint32_t v : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, U32(seed, f) + 1}) {
            Variant variant{Name("size", f, v), seed};
            PutU32(&variant.bytes, f, v);
            out.push_back(variant);
        }
    }
    return out;
}

std::vector<Variant> OversizedJpeg(const Bytes& seed, std::size_t limit) {
    std::vector<Variant> out;
    for (std::size_t f : JpegLengthFields(seed, limit)) {
        // 0 and 1 are less than the two bytes the length itself occupies; 2 describes a segment
        // without data.
        for (std::uint32_t v : {0xFFFFu, 0u, 1u, 2u}) {
            Variant variant{Name("length", f, v), seed};
            variant.bytes[f] = static_cast<std::uint8_t>(v >> 8);
            variant.bytes[f + 1] = static_cast<std::uint8_t>(v);
            out.push_back(variant);
        }
    }
    return out;
}

std::vector<Variant> Flips(const Bytes& seed, int count, std::uint32_t state) {
    std::vector<Variant> out;
    // An empty seed gives no variants, which also keeps the modulo by its size from dividing by
    // zero.
    for (int i = 0; i < count && !seed.empty(); ++i) {
        // Named with the state before any draw, so calling Flips with that state and a count of 1
        // rebuilds the same bytes.
        Variant variant{Name("flips", static_cast<std::size_t>(i), state), seed};
        int n = 1 + static_cast<int>(NextRandom(&state) % 8);
        for (int k = 0; k < n; ++k)
            variant.bytes[NextRandom(&state) % seed.size()] = static_cast<std::uint8_t>(NextRandom(&state));
        out.push_back(variant);
    }
    return out;
}

std::vector<Variant> RandomFiles(const Bytes& seed, std::size_t keep, std::uint32_t state) {
    std::vector<Variant> out;
    for (std::size_t size : {1u, 3u, 16u, 512u, 20000u})
        out.push_back({Name("random", size, state), RandomBytes(size, NextRandom(&state))});
    // A seed shorter than keep is taken whole, though the name still shows keep.
    Bytes head(seed.begin(), seed.begin() + std::min(keep, seed.size()));
    Bytes tail = RandomBytes(4096, NextRandom(&state));
    head.insert(head.end(), tail.begin(), tail.end());
    out.push_back({Name("head then random", keep, 4096), head});
    return out;
}

bool Contains(const Bytes& haystack, const std::string& needle, std::size_t limit) {
    // A match must end within the limit, not merely start there. An empty needle is found unless
    // the searched range is empty.
    auto end = haystack.begin() + std::min(limit, haystack.size());
    return std::search(haystack.begin(), end, needle.begin(), needle.end()) != end;
}

bool ContainsBytes(const Bytes& whole, const std::uint8_t* part, std::size_t length) {
    return std::search(whole.begin(), whole.end(), part, part + length) != whole.end();
}

}  // namespace hostile_test
