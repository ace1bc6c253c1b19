// Files as the tests look at them: whole contents, existence, little-endian fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace farimg_test {

using Bytes = std::vector<std::uint8_t>;

bool FileExists(const std::string& path);
// Whole contents; an empty vector when the file cannot be read.
Bytes ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const Bytes& bytes);

std::uint16_t U16At(const Bytes& bytes, std::size_t offset);
std::uint32_t U32At(const Bytes& bytes, std::size_t offset);
std::string TextAt(const Bytes& bytes, std::size_t offset, std::size_t length);

// A path of the running process's own files as Wine sees them (Z: is /).
std::string WinePathOf(const std::string& unixPath);

}  // namespace farimg_test
