// One JSON object a line on the standard output, for scripts (--json): the
// commands that describe inputs print one object per input with the fields
// their text form prints.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Builds {"key": value, ...} in the order the fields are added; Print writes
// it and a newline. Texts are taken as UTF-8 and escaped as JSON asks
// (quote, backslash, control characters); bytes that are not UTF-8 are
// written as U+FFFD, so that the line stays valid JSON whatever a file holds.
class JsonObject {
public:
    JsonObject& Text(const char* key, const std::string& value);
    JsonObject& Number(const char* key, long long value);
    JsonObject& Unsigned(const char* key, unsigned long long value);
    JsonObject& Boolean(const char* key, bool value);
    JsonObject& Null(const char* key);
    // A value already in JSON form (a nested object or an array).
    JsonObject& Raw(const char* key, const std::string& json);
    std::string Json() const { return "{" + body_ + "}"; }
    void Print() const;

private:
    void Key(const char* key);
    std::string body_;
};

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace host
