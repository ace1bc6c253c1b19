// The fuzz targets: each takes one input, as libFuzzer hands it, and aborts (or
// lets a sanitizer report) on a fault. They return 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
