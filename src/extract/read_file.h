// The extractors' input files, opened by the run-time's fopen(path, "rb") as
// they always were (under Wine it takes paths longer than CreateFileA does) and
// read through the byte source on the system handle beneath.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace farimg {

// The system handle of `file`, which the run-time opened, in *handle and the
// file's size in *size; false when either cannot be had.
bool SystemHandleOf(std::FILE* file, HANDLE* handle, std::uint64_t* size);

// The whole file at `path` and a zero byte after it, malloc'd (the caller
// frees it), its size in *size. Null, with *opened false, when the file cannot
// be opened; null when it cannot be read whole or size + 1 is above `cap`.
char* ReadWholeFile(const char* path, std::uint64_t cap, std::uint64_t* size, bool* opened);

}  // namespace farimg
