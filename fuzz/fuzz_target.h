// The fuzz targets: each takes one input, as libFuzzer hands it, and aborts (or
// lets a sanitizer report) on a fault. They return 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FARIMG_FUZZ_TARGETS(X) X(ani) X(jpeg) X(tiff) X(mht) X(dib) X(avi) X(wmf)

#define FARIMG_DECLARE_TARGET(name) extern "C" int Fuzz_##name(const std::uint8_t* data, std::size_t size);
FARIMG_FUZZ_TARGETS(FARIMG_DECLARE_TARGET)
#undef FARIMG_DECLARE_TARGET

// A property of the result that does not hold: a fault as much as a crash.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// An input read as a file: the read of a FileSource over it (its context a
// FuzzInput), which also checks that the source asks for no byte past the end.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;
};

inline bool ReadFuzzInput(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    const auto* input = static_cast<const FuzzInput*>(context);
    FUZZ_CHECK(offset <= input->size && size <= input->size - offset);
    std::memcpy(destination, input->data + offset, size);
    return true;
}
