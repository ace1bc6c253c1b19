// Files as the tests look at them: whole contents, existence, little-endian fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace farimg_test {

using Bytes = std::vector<std::uint8_t>;

// Paths are UTF-8, or text in the ANSI code page where the bytes are not
// UTF-8 (ASCII paths are both): the system's name of either.
std::wstring WideOf(const std::string& path);
std::string Utf8Of(const std::wstring& wide);

bool FileExists(const std::string& path);
// Whole contents; an empty vector when the file cannot be read.
Bytes ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

std::uint16_t U16At(const Bytes& bytes, std::size_t offset);
std::uint32_t U32At(const Bytes& bytes, std::size_t offset);
std::string TextAt(const Bytes& bytes, std::size_t offset, std::size_t length);

// The system's words for an error as a message goes on with them: without the
// final full stop and line end.
std::string SystemErrorText(unsigned long error);

// A Unix path as Wine sees it (Z: is /).
std::string WinePathOf(const std::string& unixPath);
// The Unix path of a Windows path under Wine; empty on another system.
std::string UnixPathOf(const std::string& windowsPath);

// Files of the source tree: tests/corpus/<relative> (real-world files, see its
// SOURCES.md) and <checkout>/<relative> (samples/ and the like).
std::string CorpusFile(const std::string& relative);
std::string SourceFile(const std::string& relative);

}  // namespace farimg_test
