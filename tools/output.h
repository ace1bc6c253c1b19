// What farimg.exe prints, all through one path: text is UTF-8 inside the
// program; to a file or a pipe it goes as UTF-8 bytes, to a console as UTF-16
// (WriteConsoleW), so that a console shows every name whatever its code page.
// -q keeps only the failure lines, -v adds a line for each step.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

enum class Loudness { kNormal, kQuiet, kVerbose };
void SetLoudness(Loudness loudness);
bool Quiet();
bool Verbose();

// `text` (UTF-8) on `stream` (stdout or stderr) as the stream takes it.
void WriteText(std::FILE* stream, const std::string& text);

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatList(const char* format, va_list args);

// A line of what was done or found, on the standard output; nothing under -q.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text asked for (help, the version, an XMP packet, --json), on the standard
// output whatever -q says.
void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OutBytes(const void* bytes, std::size_t size);
// Progress and status on the standard error stream that are no failure (the
// text as given); nothing under -q.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "farimg -v: <what is done>" on the standard error stream, under -v only.
void Step(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
