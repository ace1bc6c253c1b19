/*
 * Writes JSON straight as text: each adder of JsonObject appends a key and a value to body_ and
 * returns the object, so calls can be chained. Members come out in the order of the calls, and a
 * repeated key is not merged. Keys and text values pass through JsonString, which returns valid
 * UTF-8 whatever bytes it is given.
 */
#include "json.h"

#include <cstdio>

#include "output.h"

namespace host {

namespace {

// The length of the UTF-8 sequence at `p` (of `left` bytes), or 0 when it is
// not a whole, shortest-form sequence.
std::size_t Utf8Length(const unsigned char* p, std::size_t left) {
    unsigned c = p[0];
    // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a sequence and give 0.
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (n == 3 && c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (n == 3 && c == 0xED && p[1] >= 0xA0) return 0;  // a surrogate
    if (n == 4 && c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (n == 4 && c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return n;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left) {
        unsigned c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c >= 0x80) {
            std::size_t n = Utf8Length(p, left);
            if (n == 0) {
                // U+FFFD stands in for one bad byte only, so that what follows is tried afresh:
                // 0xC3 before an A gives the replacement, then the A.
                out += "\xEF\xBF\xBD";
                ++p;
                --left;
            } else {
                out.append(reinterpret_cast<const char*>(p), n);
                p += n;
                left -= n;
            }
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++p;
        --left;
    }
    return out + "\"";
}

void JsonObject::Key(const char* key) {
    // The separator goes before each member but the first, so body_ never ends with a comma.
    if (!body_.empty()) body_ += ", ";
    body_ += JsonString(key) + ": ";
}

JsonObject& JsonObject::Text(const char* key, const std::string& value) {
    Key(key);
    body_ += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Number(const char* key, long long value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Unsigned(const char* key, unsigned long long value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Boolean(const char* key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(const char* key) {
    Key(key);
    body_ += "null";
    return *this;
}

// The value goes in unescaped and unchecked, so it must be one complete JSON value, such as an
// array built elsewhere.
JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
    Key(key);
    body_ += json;
    return *this;
}

void JsonObject::Print() const {
    WriteText(stdout, Json() + "\n");
}

}  // namespace host
