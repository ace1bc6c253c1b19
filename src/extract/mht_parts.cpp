#include "extract/mht_parts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "extract/base64.h"
#include "extract/find_bytes.h"
#include "frame/checked_size.h"
#include "frame/path.h"

namespace farimg {
namespace {

// A name's extension text with each character that a Windows file name cannot
// hold (\ / : * ? " < > | or a control character) replaced by '_'. Such a
// text, which comes from the archive, must not change what the path refers to
// (':' would name an alternate data stream, '\' another folder), and one odd
// location must not cost the archive's other parts their files: the part is
// written under the name so made ("x?a=1" gives page_1_a=1).
void SafeMhtExtension(const char* extension, char safe[5]) {
    std::size_t i = 0;
    for (; i < 4 && extension[i]; ++i) {
        const char c = extension[i];
        safe[i] = static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) ? '_' : c;
    }
    safe[i] = '\0';
}

// "%s\%s_%d%s" from folder, base name, number and extension, normalised, into
// `path` (kMhtPathSize bytes). False when it does not fit.
bool FormatMhtPartPath(char* path, const char* folder, const char* baseName, std::int32_t number,
                       const char* extension) {
    int n = std::snprintf(path, kMhtPathSize, "%s\\%s_%d%s", folder, baseName, static_cast<int>(number), extension);
    if (n < 0 || static_cast<std::size_t>(n) >= kMhtPathSize) return false;
    NormalizePath(path);
    return true;
}

}  // namespace

void FreeMhtNames(MhtNames* names) {
    std::free(names->stored);
    *names = MhtNames{};
}

namespace {

// The extension text as the file system stores it at the end of a file name:
// without its trailing dots and spaces, which Windows (and Wine) drop from every
// name they create ("page_2abc " becomes "page_2abc"). The number before it
// stops the trimming, so only the extension text loses characters.
void StoredMhtExtension(const char* extension, char stored[5]) {
    std::size_t length = std::strlen(extension);
    if (length > 4) length = 4;
    while (length > 0 && (extension[length - 1] == '.' || extension[length - 1] == ' ')) --length;
    std::memcpy(stored, extension, length);
    stored[length] = '\0';
}

// Whether two characters may name the same file: the file system ignores case.
// It folds letters outside ASCII too, by tables of its own (and of the code
// page), so two bytes of 0x80 and above are taken as possibly the same letter:
// a part that might write over another is better not written.
bool SameInAName(char a, char b) {
    auto x = static_cast<unsigned char>(a);
    auto y = static_cast<unsigned char>(b);
    if (x == y || (x >= 0x80 && y >= 0x80)) return true;
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    return x == y;
}

// Whether part `number`, stored with extension `stored`, would name the file of
// an earlier part. Folder and base name are the same for every part, so the
// names differ only in "%d" and extension. An earlier part has no more digits;
// with as many, the digits differ. With fewer, its name can only be this one
// when its number is a first run of this one's digits and its extension the
// rest of the digits followed by this part's extension, which takes a stored
// extension shorter than four characters: a trimmed one.
bool NameOfAnEarlierPart(const MhtNames& names, std::int32_t number, const char* stored) {
    char digits[16];
    int count = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
    const std::size_t storedLength = std::strlen(stored);
    std::int32_t earlier = 0;
    for (int split = 1; split < count; ++split) {
        earlier = earlier * 10 + (digits[split - 1] - '0');
        if (earlier >= names.count) break;
        const char* other = names.stored[earlier];
        const std::size_t rest = static_cast<std::size_t>(count - split);
        if (std::strlen(other) != rest + storedLength) continue;
        bool same = true;
        for (std::size_t i = 0; i < rest + storedLength && same; ++i)
            same = SameInAName(other[i], i < rest ? digits[split + static_cast<int>(i)] : stored[i - rest]);
        if (same) return true;
    }
    return false;
}

}  // namespace

MhtNaming NameMhtPart(MhtNames* names, const char* folder, const char* baseName, std::int32_t number,
                      const char* extension, char* path) {
    char safe[5];
    SafeMhtExtension(extension, safe);
    char stored[5];
    StoredMhtExtension(safe, stored);
    if (!FormatMhtPartPath(path, folder, baseName, number, stored)) return MhtNaming::PathTooLong;
    if (NameOfAnEarlierPart(*names, number, stored)) return MhtNaming::NameOfAnEarlierPart;
    if (names->count == names->capacity) {
        if (names->capacity > 0x3FFFFFFF) return MhtNaming::NoMemory;
        std::int32_t capacity = names->capacity ? names->capacity * 2 : 64;
        std::size_t bytes = 0;
        if (!FitsSize(static_cast<std::uint64_t>(capacity), sizeof *names->stored, 0, SIZE_MAX, &bytes))
            return MhtNaming::NoMemory;
        void* grown = std::realloc(names->stored, bytes);
        if (!grown) return MhtNaming::NoMemory;
        names->stored = static_cast<char (*)[5]>(grown);
        names->capacity = capacity;
    }
    std::memcpy(names->stored[names->count], stored, sizeof stored);
    ++names->count;
    return MhtNaming::Named;
}

namespace {

// The characters that the email package strips around a value: blanks, line
// ends, and the other control characters it counts as white space.
bool IsSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || (u >= 0x1C && u <= 0x1F);
}

// One line of the archive: its text from `start` to `end`, its line end (CR LF,
// LF, a lone CR, or none at the end of the file) up to `next`.
struct Line {
    std::int32_t start;
    std::int32_t end;
    std::int32_t next;
};

struct Boundary {
    const char* text;
    std::int32_t length;
};

enum class Delimiter { None, Separator, Close };

// Whether the `length` characters at `p` are a delimiter line of `boundary`:
// "--", the boundary, "--" for the closing one, then nothing but blanks.
Delimiter DelimiterOf(const char* p, std::int32_t length, const Boundary& boundary) {
    if (length < 2 + boundary.length || p[0] != '-' || p[1] != '-' ||
        std::memcmp(p + 2, boundary.text, static_cast<std::size_t>(boundary.length)) != 0)
        return Delimiter::None;
    const char* rest = p + 2 + boundary.length;
    const char* const end = p + length;
    auto blanks = [end](const char* from) {
        while (from < end && (*from == ' ' || *from == '\t')) ++from;
        return from == end;
    };
    if (end - rest >= 2 && rest[0] == '-' && rest[1] == '-' && blanks(rest + 2)) return Delimiter::Close;
    return blanks(rest) ? Delimiter::Separator : Delimiter::None;
}

// The archive's bytes as the walk holds them, by their offsets in the archive:
// a memory source's input as it stands, a file source's read on into a buffer
// of the walk's own (first as large as the source's) that keeps what the walk
// still needs - from its earliest pinned offset, or from the line it reads - and
// doubles when that fills half of it. A read that fails, or a buffer that
// cannot grow, ends the input there.
class ArchiveWindow {
public:
    ArchiveWindow(ByteSource& source, std::int32_t size) : source_(source), size_(size) {
        if (!source.read && Ensure(source, static_cast<std::size_t>(size))) {
            bytes_ = reinterpret_cast<const char*>(source.next);
            held_ = size;
            Advance(source, static_cast<std::size_t>(size));
        }
    }
    ~ArchiveWindow() { std::free(owned_); }
    ArchiveWindow(const ArchiveWindow&) = delete;
    ArchiveWindow& operator=(const ArchiveWindow&) = delete;

    // The input's end, as far as it could be read.
    std::int32_t Size() const { return size_; }
    // Whether a failure ended the input before its end.
    bool Cut() const { return cut_; }
    // The end of the bytes held.
    std::int32_t Held() const { return base_ + held_; }
    // The byte at `offset`, which must lie from the earliest kept offset to Held().
    const char* At(std::int32_t offset) const { return bytes_ + (offset - base_); }
    // Reads on, keeping the bytes from `keep` on; false at the input's end.
    bool More(std::int32_t keep) {
        if (Held() >= size_) return false;
        if (keep > base_ && owned_) {
            const std::int32_t drop = keep - base_;
            std::memmove(owned_, owned_ + drop, static_cast<std::size_t>(held_ - drop));
            base_ = keep;
            held_ -= drop;
        }
        // Doubled once what is kept fills half of it, so that each read takes
        // at least half a buffer.
        if ((capacity_ == 0 || held_ > capacity_ / 2) && !Grow() && held_ == capacity_) return EndHere();
        const std::int32_t room = capacity_ - held_;
        const std::int32_t left = size_ - Held();
        const std::int32_t n = room < left ? room : left;
        if (!GetN(source_, owned_ + held_, static_cast<std::size_t>(n))) return EndHere();
        held_ += n;
        return true;
    }

private:
    bool Grow() {
        if (capacity_ == 0x7FFFFFFF) return false;
        const std::uint64_t first = source_.capacity < static_cast<std::uint64_t>(size_) ? source_.capacity : size_;
        const std::int32_t capacity = capacity_ == 0               ? static_cast<std::int32_t>(first > 0 ? first : 1)
                                      : capacity_ > 0x3FFFFFFF ? 0x7FFFFFFF
                                                               : capacity_ * 2;
        std::size_t bytes = 0;
        if (!FitsSize(static_cast<std::uint64_t>(capacity), 1, 0, SIZE_MAX, &bytes)) return false;
        auto* grown = static_cast<char*>(std::realloc(owned_, bytes));
        if (!grown) return false;
        owned_ = grown;
        bytes_ = grown;
        capacity_ = capacity;
        return true;
    }
    bool EndHere() {
        size_ = Held();
        cut_ = true;
        return false;
    }

    ByteSource& source_;
    std::int32_t size_;
    const char* bytes_ = nullptr;
    char* owned_ = nullptr;
    std::int32_t base_ = 0;  // the offset of bytes_[0]
    std::int32_t held_ = 0;
    std::int32_t capacity_ = 0;
    bool cut_ = false;
};

// The archive's lines from a reading position. The lines of an entity end at
// the end of the file and at a delimiter line of any multipart that encloses
// it, which is left for that multipart to read. Each line is found by one scan
// for its first CR or LF.
class Reader {
public:
    explicit Reader(ArchiveWindow& window) : window_(window) {}

    std::int32_t Position() const { return position_; }
    bool InputCut() const { return window_.Cut(); }
    // The byte at `offset`, from the earliest pinned offset (or the reading
    // position) on, up to the end of the line read last.
    const char* At(std::int32_t offset) const { return window_.At(offset); }

    // The line at the reading position; false at the end of the entity.
    bool Next(Line* line) {
        if (position_ != cached_) {
            cached_ = position_;
            cachedStops_ = !Split(position_, &line_) || EnclosingDelimiter(line_);
        }
        *line = line_;
        return !cachedStops_;
    }
    void Take(const Line& line) { position_ = line.next; }
    // Every line up to the end of the entity.
    void Skip() {
        Line line;
        while (Next(&line)) Take(line);
    }

    // Keeps the bytes from `offset` (at most the reading position) until the
    // matching Unpin; pins are taken and released in nested order.
    void Pin(std::int32_t offset) {
        if (pins_++ == 0) pinned_ = offset;
    }
    void Unpin() { --pins_; }

    Delimiter DelimiterOf(const Line& line, const Boundary& boundary) const {
        return farimg::DelimiterOf(At(line.start), line.end - line.start, boundary);
    }

    int Depth() const { return depth_; }

    // One entity deeper: the entities of a multipart (whose delimiters then end
    // the lines), or the one of a message (`boundary` null). False, and nothing
    // entered, beyond kMhtDepth.
    bool Enter(const Boundary* boundary) {
        if (depth_ == kMhtDepth) return false;
        ++depth_;
        if (boundary) {
            boundaries_[count_++] = *boundary;
            cached_ = -1;
        }
        entered_[depth_ - 1] = boundary != nullptr;
        return true;
    }
    void Leave() {
        if (entered_[--depth_]) --count_;
        cached_ = -1;
    }

private:
    // The line at `at` (CR LF, LF or a lone CR ends it); false at the end.
    bool Split(std::int32_t at, Line* line) {
        if (at >= window_.Size()) return false;
        const std::int32_t keep = pins_ > 0 ? pinned_ : at;
        std::int32_t end = at;  // no line end before it
        for (;;) {
            const std::int32_t held = window_.Held();
            const auto* from = reinterpret_cast<const std::uint8_t*>(window_.At(end));
            end += static_cast<std::int32_t>(BytesBeforeEither(from, static_cast<std::size_t>(held - end), '\r', '\n'));
            // A CR whose next byte is not held yet may be the first of a CR LF.
            const bool found = end < held && (*window_.At(end) == '\n' || end + 1 < held);
            if (found || !window_.More(keep)) break;
        }
        const std::int32_t size = window_.Size();
        if (end > size) end = size;  // not reached: a line end is a held byte
        const bool crLf = end + 1 < size && *window_.At(end) == '\r' && *window_.At(end + 1) == '\n';
        line->start = at;
        line->end = end;
        line->next = end == size ? size : end + (crLf ? 2 : 1);
        return true;
    }

    bool EnclosingDelimiter(const Line& line) const {
        if (line.end - line.start < 2 || *At(line.start) != '-' || *At(line.start + 1) != '-') return false;
        for (int i = 0; i < count_; ++i)
            if (DelimiterOf(line, boundaries_[i]) != Delimiter::None) return true;
        return false;
    }

    ArchiveWindow& window_;
    std::int32_t position_ = 0;
    std::int32_t cached_ = -1;
    Line line_{};
    bool cachedStops_ = false;
    int pins_ = 0;
    std::int32_t pinned_ = 0;
    Boundary boundaries_[kMhtDepth];
    bool entered_[kMhtDepth] = {};
    int count_ = 0;
    int depth_ = 0;
};

// A line that can stand in a header block: "From ", a field name (printable
// characters other than ':', none or more) and ':', or a continuation that
// starts with a space or tab.
bool IsHeaderLine(const char* p, std::int32_t length) {
    const char* const end = p + length;
    if (p == end) return false;
    if (*p == ' ' || *p == '\t') return true;
    if (end - p >= 5 && std::memcmp(p, "From ", 5) == 0) return true;
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == ':') return true;
        if (c < 0x21 || c > 0x7E) return false;
    }
    return false;
}

// A field's value: from just after its name's ':' to the end of its last
// continuation line (line ends inside; they are skipped when it is read).
struct Field {
    std::int32_t start = -1;
    std::int32_t end = -1;
    bool Found() const { return start >= 0; }
};

// The `length` characters at `text` are `name`, in any case.
bool SameLetters(const char* text, std::int32_t length, const char* name) {
    return EqualsIgnoringCase(std::string_view(text, static_cast<std::size_t>(length)), name);
}

// The first Content-Type and Content-Transfer-Encoding fields of the header
// block, the `length` bytes of `text`, by their offsets there. A continuation
// before any field and "From " lines belong to no field; a line starting with
// ':' names none and ends the field before it.
void FindFields(const char* text, std::int32_t length, Field* type, Field* encoding) {
    Field* current = nullptr;
    ByteSource block = MemorySource(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(length));
    ArchiveWindow window(block, length);
    Reader lines(window);
    Line line;
    for (; lines.Next(&line); lines.Take(line)) {
        const std::int32_t at = line.start;
        const char* p = text + at;
        const std::int32_t contentEnd = line.end;
        if (*p == ' ' || *p == '\t') {
            if (current) current->end = contentEnd;
        } else {
            current = nullptr;
            const auto* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(contentEnd - at)));
            const bool from = contentEnd - at >= 5 && std::memcmp(p, "From ", 5) == 0;
            if (!from && colon && colon > p) {
                const auto nameLength = static_cast<std::int32_t>(colon - p);
                Field* named = SameLetters(p, nameLength, "content-type")                ? type
                               : SameLetters(p, nameLength, "content-transfer-encoding") ? encoding
                                                                                          : nullptr;
                // Each field once: a second of the name changes nothing.
                if (named && !named->Found()) {
                    current = named;
                    current->start = static_cast<std::int32_t>(colon + 1 - text);
                    current->end = contentEnd;
                }
            }
        }
    }
}

// A field's value unfolded (its line ends dropped) into `out` (its length plus
// one bytes), without the blanks around it; its length.
std::size_t Unfolded(const char* text, const Field& field, char* out) {
    std::size_t n = 0;
    for (std::int32_t i = field.start; i < field.end; ++i)
        if (text[i] != '\r' && text[i] != '\n') out[n++] = text[i];
    out[n] = '\0';
    std::size_t first = 0;
    while (first < n && IsSpace(out[first])) ++first;
    while (n > first && IsSpace(out[n - 1])) --n;
    std::memmove(out, out + first, n - first);
    out[n - first] = '\0';
    return n - first;
}

// Whether a Content-Transfer-Encoding field says base64: its first word, after
// blanks and (comments), is "base64" in any case. As the email package reads
// the field, what follows the word does not change it ("base64 (MIME)"; a
// next field that lost its place at a line start).
bool SaysBase64(const char* text, const Field& field) {
    if (!field.Found()) return false;
    std::int32_t i = field.start;
    // The value unfolded: its line ends are not there.
    auto at = [&]() -> int {
        while (i < field.end && (text[i] == '\r' || text[i] == '\n')) ++i;
        return i < field.end ? static_cast<unsigned char>(text[i]) : -1;
    };
    for (int c = at(); c >= 0; c = at()) {
        if (IsSpace(static_cast<char>(c))) {
            ++i;
        } else if (c == '(') {
            // A comment, nested or not, a backslash quoting the next character.
            int depth = 0;
            for (c = at(); c >= 0; c = at()) {
                ++i;
                if (c == '\\') {
                    if (at() >= 0) ++i;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && --depth == 0) {
                    break;
                }
            }
        } else {
            break;
        }
    }
    // The word: up to a blank or a special character.
    static const char kWord[] = "base64";
    std::size_t n = 0;
    for (int c = at(); c >= 0 && c != ' ' && c != '\t' && !std::strchr("()<>@,;:\\\"/[]?=", c); c = at()) {
        const int lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        if (n < 6 && lower == kWord[n]) {
            ++n;
        } else if (n == 6 && IsSpace(static_cast<char>(c))) {
            // Other white space ends it as well.
        } else {
            return false;
        }
        ++i;
    }
    return n == 6;
}

// What an entity's Content-Type makes of it.
struct EntityType {
    enum Kind { Plain, Multipart, Message } kind = Plain;
    // For a multipart: its boundary parameter, in `storage` (malloc'd).
    char* storage = nullptr;
    Boundary boundary{nullptr, 0};
};

// One piece of an RFC 2231 parameter: its number (-1 for "name*"), its text.
struct Piece {
    int number;
    char* text;
    std::int32_t length;
    bool encoded;
};

// What follows "boundary" in a piece's name: "*" (the whole value, encoded),
// "*N" or "*N*" (piece N, encoded with the final '*').
bool PieceName(const char* p, const char* end, int* number, bool* encoded) {
    if (p == end || *p++ != '*') return false;
    *number = -1;
    *encoded = true;
    if (p == end) return true;
    *encoded = end[-1] == '*';
    const char* const digitsEnd = *encoded ? end - 1 : end;
    if (p == digitsEnd) return false;
    int n = 0;
    for (; p < digitsEnd; ++p) {
        if (*p < '0' || *p > '9' || n > 100000) return false;
        n = n * 10 + (*p - '0');
    }
    *number = n;
    return true;
}

// A parameter's value [v, end) as the email package reads it: a quoted
// string (to its closing quote or the end; a backslash quotes the next
// character), or else a word (up to a blank or a special character); what
// follows it is dropped. Rewritten in place at `v`, its length in *length.
// False for an empty word: no value.
bool ParamValue(char* v, const char* end, std::int32_t* length) {
    const char* p = v;
    while (p < end && IsSpace(*p)) ++p;
    char* o = v;
    if (p < end && *p == '"') {
        for (++p; p < end && *p != '"'; ++p) {
            if (*p == '\\' && p + 1 < end) ++p;
            *o++ = *p;
        }
        *length = static_cast<std::int32_t>(o - v);
        return true;
    }
    while (p < end && !IsSpace(*p) && !std::strchr("()<>@,;:\\\"/[]?=", *p)) *o++ = *p++;
    *length = static_cast<std::int32_t>(o - v);
    return o > v;
}

// The boundary [text, text + length) of a multipart entity, without the blanks
// at its end; `storage` (malloc'd) holds it and is the entity's to free.
void TakeBoundary(EntityType* type, char* storage, const char* text, std::int32_t length) {
    while (length > 0 && IsSpace(text[length - 1])) --length;
    type->kind = EntityType::Multipart;
    type->storage = storage;
    type->boundary = Boundary{text, length};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The pieces in number order, put together in `storage` (whose `length` bytes
// they lie in: together they are no longer).
void JoinPieces(EntityType* type, char* storage, Piece* pieces, int count, std::size_t length) {
    // Few pieces: an insertion sort, stable.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && pieces[j - 1].number > pieces[j].number; --j) std::swap(pieces[j - 1], pieces[j]);
    std::size_t bytes = 0;
    char* joined = FitsSize(length, 1, 1, SIZE_MAX, &bytes) ? static_cast<char*>(std::malloc(bytes)) : nullptr;
    if (!joined) return;
    std::int32_t n = 0;
    bool extended = false;
    for (int i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        extended = extended || piece.encoded;
        for (std::int32_t k = 0; k < piece.length; ++k) {
            const char c = piece.text[k];
            const bool escape = piece.encoded && c == '%' && k + 2 < piece.length;
            const int high = escape ? HexValue(piece.text[k + 1]) : -1;
            const int low = escape ? HexValue(piece.text[k + 2]) : -1;
            if (high >= 0 && low >= 0) {
                joined[n++] = static_cast<char>(high * 16 + low);
                k += 2;
            } else {
                joined[n++] = c;
            }
        }
    }
    const char* text = joined;
    if (extended) {
        // charset'language'text: the text after the second quote mark.
        const auto* first = static_cast<const char*>(std::memchr(joined, '\'', static_cast<std::size_t>(n)));
        const auto* second =
            first ? static_cast<const char*>(std::memchr(first + 1, '\'', static_cast<std::size_t>(joined + n - first - 1)))
                  : nullptr;
        if (second) text = second + 1;
    }
    std::memcpy(storage, text, static_cast<std::size_t>(joined + n - text));
    const auto textLength = static_cast<std::int32_t>(joined + n - text);
    std::free(joined);
    TakeBoundary(type, storage, storage, textLength);
}

// The media type (up to the first ';', without blanks, in any case) and the
// boundary parameter: parameters are split at each ';' outside quotes, named in
// any case; a quoted value loses its quotes and the backslashes of its escapes;
// a boundary loses the blanks at its end. No parameter, no multipart.
EntityType TypeOf(const char* text, const Field& field) {
    EntityType type;
    if (!field.Found()) return type;
    std::size_t size = 0;
    char* value = FitsSize(static_cast<std::uint64_t>(field.end - field.start), 1, 1, SIZE_MAX, &size)
                      ? static_cast<char*>(std::malloc(size))
                      : nullptr;
    if (!value) return type;
    const std::size_t length = Unfolded(text, field, value);
    const char* semicolon = static_cast<const char*>(std::memchr(value, ';', length));
    const char* typeEnd = semicolon ? semicolon : value + length;
    while (typeEnd > value && IsSpace(typeEnd[-1])) --typeEnd;
    const char* slash = static_cast<const char*>(std::memchr(value, '/', static_cast<std::size_t>(typeEnd - value)));
    const bool oneSlash =
        slash && !std::memchr(slash + 1, '/', static_cast<std::size_t>(typeEnd - slash - 1));
    if (oneSlash && SameLetters(value, static_cast<std::int32_t>(slash - value), "message")) {
        // A delivery report holds header blocks, not an entity.
        if (!SameLetters(slash + 1, static_cast<std::int32_t>(typeEnd - slash - 1), "delivery-status"))
            type.kind = EntityType::Message;
        std::free(value);
        return type;
    }
    if (!oneSlash || !SameLetters(value, static_cast<std::int32_t>(slash - value), "multipart")) {
        std::free(value);
        return type;
    }
    // The parameters, one after each ';', each value read where it stands
    // (it never grows). A boundary given whole wins; one given in RFC 2231
    // pieces (boundary*0*=us-ascii''..., boundary*1*=..., as the email package
    // itself writes a long one) is put together in number order, the pieces
    // named with a final '*' %-decoded, and loses its charset'language' prefix.
    constexpr int kMostPieces = 64;
    Piece pieces[kMostPieces];
    int pieceCount = 0;
    char* const valueEnd = value + length;
    for (char* p = semicolon ? value + (semicolon - value) : nullptr; p && p < valueEnd;) {
        char* const start = p + 1;
        // The next ';' outside a quoted string.
        bool quoted = false;
        char* q = start;
        for (; q < valueEnd; ++q) {
            if (quoted && *q == '\\' && q + 1 < valueEnd) {
                ++q;
            } else if (*q == '"') {
                quoted = !quoted;
            } else if (*q == ';' && !quoted) {
                break;
            }
        }
        p = q < valueEnd ? q : nullptr;
        auto* equals = static_cast<char*>(std::memchr(start, '=', static_cast<std::size_t>(q - start)));
        if (!equals) continue;
        const char* name = start;
        const char* nameEnd = equals;
        while (name < nameEnd && IsSpace(*name)) ++name;
        while (nameEnd > name && IsSpace(nameEnd[-1])) --nameEnd;
        const auto nameLength = static_cast<std::int32_t>(nameEnd - name);
        if (nameLength < 8 || !SameLetters(name, 8, "boundary")) continue;
        int number = -1;
        bool encoded = false;
        if (nameLength > 8 && !PieceName(name + 8, nameEnd, &number, &encoded)) continue;
        char* v = equals + 1;
        std::int32_t unquoted = 0;
        if (!ParamValue(v, q, &unquoted)) continue;
        if (nameLength == 8) {
            TakeBoundary(&type, value, v, unquoted);
            return type;
        }
        if (pieceCount < kMostPieces) pieces[pieceCount++] = Piece{number, v, unquoted, encoded};
    }
    if (pieceCount > 0) JoinPieces(&type, value, pieces, pieceCount, length);
    if (!type.storage) std::free(value);
    return type;
}

// The last four characters of the header block [start, end) as "%.4s" gives
// them, each line end in it counted as CR LF: an archive stored with LF line
// ends names its parts as its CR LF form does.
void ExtensionOf(const char* text, std::int32_t start, std::int32_t end, char extension[5]) {
    char last[4];
    int n = 0;
    for (std::int32_t i = end; i > start && n < 4;) {
        const char c = text[i - 1];
        if (c == '\n' || c == '\r') {
            // A whole line end, read backwards: LF, then CR.
            last[n++] = '\n';
            if (n < 4) last[n++] = '\r';
            i -= c == '\n' && i - 2 >= start && text[i - 2] == '\r' ? 2 : 1;
        } else {
            last[n++] = c;
            --i;
        }
    }
    int length = 0;
    for (int k = n - 1; k >= 0 && last[k] != '\0'; --k) extension[length++] = last[k];
    extension[length] = '\0';
}

struct Walk {
    Reader& reader;
    std::uint8_t* decoded;
    MhtPartSink sink;
    std::int32_t number;
    bool ended;  // the sink ended the walk
};

void ReadEntity(Walk* walk);

// A base64 part's body [start, end) (held: pinned), decoded and handed on.
void TakeBody(Walk* walk, std::int32_t start, std::int32_t end, const char* extension) {
    // A body whose end may be where the input was cut is not handed on: the
    // walk ends before it.
    if (walk->reader.InputCut()) {
        walk->ended = true;
        return;
    }
    std::int32_t n = 0;
    DecodeBase64(walk->reader.At(start), end - start, walk->decoded, &n);
    if (walk->sink.take(walk->sink.context, MhtPartBody{walk->number, extension, walk->decoded, n}))
        ++walk->number;
    else
        walk->ended = true;
}

// The body of a multipart entity: its preamble, its parts, its epilogue. Where
// the first delimiter is missing, the entity is a plain part of what precedes
// its end or its closing delimiter.
void ReadMultipart(Walk* walk, const Boundary& boundary, const char* extension, bool base64) {
    Reader& reader = walk->reader;
    const std::int32_t bodyStart = reader.Position();
    // The body is held while it may yet be a plain part.
    bool pinned = base64;
    if (pinned) reader.Pin(bodyStart);
    auto unpin = [&] {
        if (pinned) reader.Unpin();
        pinned = false;
    };
    bool started = false;
    Line line;
    while (!walk->ended) {
        if (!reader.Next(&line)) {
            // Without a closing delimiter the parts have run to the end.
            if (!started && base64) TakeBody(walk, bodyStart, reader.Position(), extension);
            unpin();
            return;
        }
        const Delimiter delimiter = reader.DelimiterOf(line, boundary);
        if (delimiter == Delimiter::None) {
            // The preamble (after a part no line is left before the next
            // delimiter).
            reader.Take(line);
            continue;
        }
        if (delimiter == Delimiter::Close) {
            if (!started && base64) TakeBody(walk, bodyStart, line.start, extension);
            unpin();
            reader.Take(line);
            reader.Skip();  // the epilogue
            return;
        }
        started = true;
        unpin();
        reader.Take(line);
        // Delimiter lines that follow one another enclose no part.
        while (reader.Next(&line) && reader.DelimiterOf(line, boundary) != Delimiter::None) reader.Take(line);
        if (!reader.Enter(&boundary)) return;  // not reached: the caller entered no deeper than allowed
        ReadEntity(walk);
        reader.Leave();
    }
    unpin();
}

// How the archive is read (the reading of Python's email package, which the
// tests hold the walk to):
// - Lines end in CR LF, LF or a lone CR, mixed as they come.
// - A header block is the run of lines from an entity's start that look like
//   header lines ("Name:", or a continuation starting with a blank); a blank
//   line ends it and is dropped, any other line ends it and starts the body.
//   Fields are named in any case, continued on lines that start with a space
//   or tab; the first field of a name counts.
// - An entity whose Content-Type is multipart/... with a boundary parameter is
//   split at its delimiter lines ("--boundary", blanks allowed after it; the
//   closing one ends in "--"). Text before the first delimiter and after the
//   closing one is no part. A delimiter of an enclosing multipart ends an inner
//   one. Without a closing delimiter the parts run to the end of the file;
//   without any delimiter (or without a boundary) the entity is one plain part.
//   The boundary is the parameter's quoted string or word, or its RFC 2231
//   pieces put together. message/... entities (but delivery reports) hold one
//   entity, read the same way. Entities nested deeper than kMhtDepth are read
//   as plain parts.
// - A part is base64 when the first word of its Content-Transfer-Encoding
//   field, unfolded, after blanks and comments, is "base64" in any case. Its
//   body runs from the line after its header block to the next delimiter line
//   (or the end of the file) and is decoded by DecodeBase64.
// - The word "base64" anywhere else (a data: URI in a style sheet, a page's
//   text) makes no part.
// Zero bytes are ordinary bytes.
//
// One entity from the reading position: its header block, then its body.
void ReadEntity(Walk* walk) {
    Reader& reader = walk->reader;
    const std::int32_t blockStart = reader.Position();
    std::int32_t blockEnd = blockStart;
    reader.Pin(blockStart);
    Line line;
    while (reader.Next(&line)) {
        if (!IsHeaderLine(reader.At(line.start), line.end - line.start)) {
            // A blank line ends the block and is dropped; another line starts
            // the body.
            if (line.start == line.end) reader.Take(line);
            break;
        }
        blockEnd = line.end;
        reader.Take(line);
    }
    // The block is read here, before its bytes may go.
    const char* block = reader.At(blockStart);
    const std::int32_t blockLength = blockEnd - blockStart;
    Field type;
    Field encoding;
    FindFields(block, blockLength, &type, &encoding);
    const bool base64 = SaysBase64(block, encoding);
    EntityType kind = TypeOf(block, type);
    char extension[5];
    ExtensionOf(block, 0, blockLength, extension);
    reader.Unpin();
    // An entity that holds others, nested no deeper than allowed (its parts
    // must be entered too).
    if (kind.kind == EntityType::Multipart && reader.Depth() + 1 < kMhtDepth) {
        ReadMultipart(walk, kind.boundary, extension, base64);
    } else if (kind.kind == EntityType::Message && reader.Enter(nullptr)) {
        // One entity inside, to the end of this one.
        ReadEntity(walk);
        reader.Leave();
    } else {
        const std::int32_t start = reader.Position();
        if (base64) reader.Pin(start);
        reader.Skip();
        if (base64) {
            TakeBody(walk, start, reader.Position(), extension);
            reader.Unpin();
        }
    }
    std::free(kind.storage);
}

}  // namespace

std::int32_t WalkMht(ByteSource& archive, const MhtPartSink& sink) {
    // Offsets in the archive are signed 32-bit.
    const std::uint64_t left = Left(archive);
    if (left >= 0x7FFFFFFF) return 0;
    const auto size = static_cast<std::int32_t>(left);
    // A body decodes to at most 3 bytes per 4 characters, so the archive's
    // size (and the terminator) bounds every part.
    std::size_t bytes = 0;
    if (!FitsSize(left, 1, 1, SIZE_MAX, &bytes)) return 0;
    auto* decoded = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!decoded) return 0;
    ArchiveWindow window(archive, size);
    Reader reader(window);
    Walk walk{reader, decoded, sink, 0, false};
    ReadEntity(&walk);
    std::free(decoded);
    return walk.number;
}

}  // namespace farimg
