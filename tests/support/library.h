// farimg.dll as the host loads it: LoadLibraryA by path, GetProcAddress by name.
#pragma once

#include <windows.h>

#include <string>

#include "farimg.h"

namespace farimg_test {

// Folder of the running test executable, without a final backslash. The build
// puts farimg.dll, farimg.exe and the tests in one folder.
std::string ExeFolder();

// The library, loaded once per test process and kept loaded.
HMODULE Farimg();

// Address of an export, or null.
FARPROC FarimgProc(const char* name);

template <typename Fn>
Fn FarimgExport(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(FarimgProc(name)));
}

}  // namespace farimg_test

// The export `name` typed by its prototype in farimg.h: FARIMG(SaveDIB)(h, path).
#define FARIMG(name) (::farimg_test::FarimgExport<decltype(&name)>(#name))
