// libFuzzer's entry point for the one target named by FARIMG_FUZZ_ENTRY.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FARIMG_FUZZ_ENTRY(data, size);
}
