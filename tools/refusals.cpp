#include "refusals.h"

#include <windows.h>

#include <memory>

#include "library_imports.h"

namespace host {
namespace {

// The lines the library wrote while a watch lived (one a refusal), and the
// system's function they go on to.
std::string RefusalLines;
decltype(&OutputDebugStringA) SystemDebugString = nullptr;
int Watches = 0;
std::unique_ptr<ImportRoute> Route;

void WINAPI KeepDebugLine(LPCSTR text) {
    if (text) RefusalLines += text;
    if (SystemDebugString) SystemDebugString(text);
}

}  // namespace

RefusalWatch::RefusalWatch() {
    RefusalLines.clear();
    if (Watches++ == 0) {
        Route.reset(new ImportRoute("kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(KeepDebugLine)));
        SystemDebugString = reinterpret_cast<decltype(&OutputDebugStringA)>(Route->Original());
    }
}

RefusalWatch::~RefusalWatch() {
    if (--Watches == 0) Route.reset();
}

std::string RefusalWatch::Reason(const char* libraryPath) const {
    // The last line for this file, each line as refusal.h in the library writes it.
    const std::string head = std::string("farimg.dll: ") + libraryPath + ": refused: ";
    std::string reason;
    std::size_t at = 0;
    while (at < RefusalLines.size()) {
        std::size_t end = RefusalLines.find('\n', at);
        if (end == std::string::npos) end = RefusalLines.size();
        if (RefusalLines.compare(at, head.size(), head) == 0 && end > at + head.size())
            reason = RefusalLines.substr(at + head.size(), end - at - head.size());
        at = end + 1;
    }
    return reason;
}

}  // namespace host
