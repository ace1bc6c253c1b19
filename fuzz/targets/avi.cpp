// The structural check of AVI and WAV files, for both uses: the input is the
// file. The check must read only inside the file, and a bounded number of times:
// no walk may come back to a chunk it has met (a 32-bit size that wraps), so
// every read moves past at least eight bytes of the file.
//
// Then the walks that correct a saved file, over the same input: each rewrite
// they find lies in the file and changes its field, and once the rewrites are
// made the walk finds none. The key-frame walk compares the input with itself
// (nothing to rewrite) and the input's two parts, cut where its first byte
// says, as source and saved file.
#include <cstring>
#include <vector>

#include "avi/avi_check.h"
#include "avi/avi_fault_text.h"
#include "avi/avi_repair.h"
#include "avi/avi_save_keys.h"
#include "avi/avi_save_length.h"
#include "../fuzz_target.h"

namespace {

struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t reads;
    std::uint64_t bytesRead;
};

bool Read(void* context, std::uint64_t offset, void* destination, std::size_t size) {
    auto* file = static_cast<MemoryFile*>(context);
    FUZZ_CHECK(offset <= file->size && size <= file->size - offset);
    std::memcpy(destination, file->data + offset, size);
    ++file->reads;
    file->bytesRead += size;
    return true;
}

// The file as a file source reads it: through a small window, so that every
// read at an offset outside it refills it.
struct Source {
    Source(MemoryFile* file) : source(farimg::FileSource(Read, file, file->size, window, sizeof window)) {}
    std::uint8_t window[64];
    farimg::ByteSource source;
};

void Check(const std::uint8_t* data, std::size_t size, farimg::AviUse use) {
    MemoryFile file{data, size, 0, 0};
    Source s(&file);
    farimg::AviFault fault = farimg::CheckAviFile(s.source, use);
    FUZZ_CHECK(farimg::AviFaultName(fault)[0] != '?');
    FUZZ_CHECK(std::strcmp(farimg::AviFaultText(fault), "the file is refused") != 0);
    // Two reads at most per chunk of eight bytes or more (a header, a list's
    // type), the header list and the index in blocks of their own.
    FUZZ_CHECK(file.reads <= size / 4 + 16);
    FUZZ_CHECK(file.bytesRead <= 2 * static_cast<std::uint64_t>(size) + 64);
}

std::uint32_t FieldAt(const std::vector<std::uint8_t>& file, std::uint64_t offset) {
    FUZZ_CHECK(offset + 4 <= file.size());
    std::uint32_t v;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}

void PutField(std::vector<std::uint8_t>* file, std::uint64_t offset, std::uint32_t value) {
    std::memcpy(file->data() + offset, &value, 4);
}

// The save's one walk for both header fixes finds what the two walks find.
int CombinedHeaderFixes(const std::vector<std::uint8_t>& file) {
    farimg::ByteSource source = farimg::MemorySource(file.data(), file.size());
    farimg::AviLengthFix fixes[farimg::kAviMaxStreams + 1];
    return farimg::FindHeaderFixes(source, fixes, farimg::kAviMaxStreams + 1);
}

void HeaderFixes(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    const int combined = CombinedHeaderFixes(file);
    farimg::AviLengthFix fixes[farimg::kAviMaxStreams];
    const int count = farimg::FindAudioLengthFixesInBytes(file.data(), file.size(), fixes, farimg::kAviMaxStreams);
    FUZZ_CHECK(count >= -1 && count <= static_cast<int>(farimg::kAviMaxStreams));
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(FieldAt(file, fixes[i].offset) != fixes[i].length);
        FUZZ_CHECK(fixes[i].length <= 0x7FFFFFFFu);
        PutField(&file, fixes[i].offset, fixes[i].length);
    }
    if (count > 0) FUZZ_CHECK(farimg::FindAudioLengthFixesInBytes(file.data(), file.size(), fixes, 1) == 0);

    farimg::AviLengthFix fix;
    const farimg::FrameTime time = farimg::FindFrameTimeFixInBytes(file.data(), file.size(), &fix);
    if (count < 0) FUZZ_CHECK(time == farimg::FrameTime::Unreadable);
    if (time == farimg::FrameTime::Wrong) {
        FUZZ_CHECK(FieldAt(file, fix.offset) != fix.length);
        PutField(&file, fix.offset, fix.length);
        FUZZ_CHECK(farimg::FindFrameTimeFixInBytes(file.data(), file.size(), &fix) == farimg::FrameTime::Right);
    }
    FUZZ_CHECK(combined == (count < 0 ? -1 : count + (time == farimg::FrameTime::Wrong ? 1 : 0)));
    if (combined >= 0) FUZZ_CHECK(CombinedHeaderFixes(file) == 0);
}

struct Rewrites {
    std::vector<std::uint8_t>* file;  // the saved file, rewritten as the walk goes
    int count;
};

bool Rewrite(void* context, std::uint64_t offset, std::uint32_t value) {
    auto* r = static_cast<Rewrites*>(context);
    FUZZ_CHECK(FieldAt(*r->file, offset) != value);
    FUZZ_CHECK(((FieldAt(*r->file, offset) ^ value) & ~0x10u) == 0);  // the key-frame bit alone
    PutField(r->file, offset, value);
    ++r->count;
    return true;
}

// Key-frame rewrites of `saved` against `source`; the files' reads bounded: a
// chunk walk of each file, then at most three walks of each index per stream.
void KeyFrameFixes(const std::uint8_t* source, std::size_t sourceSize, const std::uint8_t* saved,
                   std::size_t savedSize, bool same) {
    std::vector<std::uint8_t> out(saved, saved + savedSize);
    std::vector<std::uint8_t> in(source, source + sourceSize);
    MemoryFile a{in.data(), in.size(), 0, 0};
    MemoryFile b{out.data(), out.size(), 0, 0};
    Rewrites r{&out, 0};
    Source sa(&a), sb(&b);
    const int count = farimg::FindKeyFrameFixes(sa.source, sb.source, Rewrite, &r);
    FUZZ_CHECK(count == -1 || count == r.count);
    if (same) FUZZ_CHECK(count <= 0 && r.count == 0);
    const std::uint64_t passes = 3 * farimg::kKeyFrameStreams + 2;
    FUZZ_CHECK(a.bytesRead <= passes * in.size() + 64);
    FUZZ_CHECK(b.bytesRead <= passes * out.size() + 64);
    if (count > 0) {
        Rewrites again{&out, 0};
        FUZZ_CHECK(farimg::FindKeyFrameFixesInBytes(in.data(), in.size(), out.data(), out.size(), Rewrite, &again) == 0);
    }
}

bool Append(void* context, const std::uint8_t* bytes, std::uint32_t size) {
    auto* copy = static_cast<std::vector<std::uint8_t>*>(context);
    FUZZ_CHECK(copy->size() + size <= 0xFFFFFFFFull);
    copy->insert(copy->end(), bytes, bytes + size);
    return true;
}

// The repaired copy the export makes of an accepted file: its reads bounded (the
// header list once, three walks of the movie chunks' headers, their data once,
// the index once), its size that of the header list, the movie chunks and an
// entry for each, and the check accepts it for the export. Once it holds a
// chunk, it needs no copy itself.
void RepairedCopy(const std::uint8_t* data, std::size_t size) {
    MemoryFile file{data, size, 0, 0};
    Source s(&file);
    farimg::ByteSource& source = s.source;
    if (farimg::CheckAviFile(source, farimg::AviUse::Export) != farimg::AviFault::Accepted) return;
    const bool needed = farimg::AviNeedsRepair(source);
    std::vector<std::uint8_t> copy;
    file.reads = file.bytesRead = 0;
    if (!farimg::WriteRepairedAvi(source, Append, &copy)) return;
    FUZZ_CHECK(file.bytesRead <= 5 * static_cast<std::uint64_t>(size) + 64);
    FUZZ_CHECK(copy.size() <= 5 * static_cast<std::uint64_t>(size) + 64);
    FUZZ_CHECK(farimg::CheckAviBytes(copy.data(), copy.size(), farimg::AviUse::Export) == farimg::AviFault::Accepted);
    farimg::ByteSource copied = farimg::MemorySource(copy.data(), copy.size());
    // A copy without a chunk is its RIFF head, the header list and an empty
    // movie list, and has no index.
    const std::uint64_t headerList = FieldAt(copy, 16);
    const bool holdsChunks = copy.size() != 12 + 8 + headerList + (headerList & 1) + 12;
    if (needed && holdsChunks) FUZZ_CHECK(!farimg::AviNeedsRepair(copied));
}

}  // namespace

extern "C" int Fuzz_avi(const std::uint8_t* data, std::size_t size) {
    Check(data, size, farimg::AviUse::Export);
    Check(data, size, farimg::AviUse::Save);
    RepairedCopy(data, size);
    HeaderFixes(data, size);
    KeyFrameFixes(data, size, data, size, true);
    if (size > 1) {
        const std::size_t cut = 1 + (size - 1) * data[0] / 256;
        KeyFrameFixes(data + 1, cut - 1, data + cut, size - cut, false);
    }
    return 0;
}
