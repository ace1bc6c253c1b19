// The structural check of AVI and WAV files, for both uses, and the save's
// audio length walk: the input is the file. The check must read only inside the file, and a bounded number of times:
// no walk may come back to a chunk it has met (a 32-bit size that wraps), so
// every read moves past at least eight bytes of the file.
#include <cstring>

#include "avi/avi_check.h"
#include "avi/avi_save_length.h"
#include "../fuzz_target.h"

namespace {

struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t reads;
    std::uint64_t bytesRead;
};

bool Read(void* context, std::uint64_t offset, void* destination, std::uint32_t size) {
    auto* file = static_cast<MemoryFile*>(context);
    FUZZ_CHECK(offset <= file->size && size <= file->size - offset);
    std::memcpy(destination, file->data + offset, size);
    ++file->reads;
    file->bytesRead += size;
    return true;
}

void Check(const std::uint8_t* data, std::size_t size, farimg::AviUse use) {
    MemoryFile file{data, size, 0, 0};
    farimg::AviFault fault = farimg::CheckAviFile(farimg::AviSource{&file, size, Read}, use);
    FUZZ_CHECK(farimg::AviFaultName(fault)[0] != '?');
    // Two reads at most per chunk of eight bytes or more (a header, a list's
    // type), the header list and the index in blocks of their own.
    FUZZ_CHECK(file.reads <= size / 4 + 16);
    FUZZ_CHECK(file.bytesRead <= 2 * static_cast<std::uint64_t>(size) + 64);
}

// The length walk reads inside the file only, and each fix it gives names a
// dwLength field that lies in the file.
void FindLengthFixes(const std::uint8_t* data, std::size_t size) {
    MemoryFile file{data, size, 0, 0};
    farimg::AviLengthFix fixes[4];
    int found = farimg::FindAudioLengthFixes(farimg::AviSource{&file, size, Read}, fixes, 4);
    FUZZ_CHECK(found >= -1 && found <= 4);
    for (int i = 0; i < found; ++i) FUZZ_CHECK(fixes[i].offset + 4 <= size);
    FUZZ_CHECK(file.bytesRead <= 2 * static_cast<std::uint64_t>(size) + 64);
}

}  // namespace

extern "C" int Fuzz_avi(const std::uint8_t* data, std::size_t size) {
    Check(data, size, farimg::AviUse::Export);
    Check(data, size, farimg::AviUse::Save);
    FindLengthFixes(data, size);
    return 0;
}
