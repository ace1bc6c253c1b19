// Why the library refused a file. Its exports say only that they refused one
// (a result of 0, a box, ERROR_BAD_FORMAT); the library keeps the reason as
// its last refusal and writes it as one line to the system's debug output:
//   farimg.dll: PATH: refused: REASON
// farimg.exe is the library's host in its own process, with no debugger
// attached, so it reads the line where the library hands it over: while a
// RefusalWatch lives, the library's import of OutputDebugStringA is rerouted
// (library_imports.h) to a function that keeps the line and passes it on to
// the system, so a debugger still sees it. No export is added for it: the
// library's export list is the host's interface and stays as it is.
#pragma once

#include <string>

namespace host {

class RefusalWatch {
public:
    RefusalWatch();
    ~RefusalWatch();
    RefusalWatch(const RefusalWatch&) = delete;
    RefusalWatch& operator=(const RefusalWatch&) = delete;

    // The reason the library gave, while this watch lived, for refusing the
    // file it was handed as `libraryPath`; empty when it refused none.
    std::string Reason(const char* libraryPath) const;
};

}  // namespace host
