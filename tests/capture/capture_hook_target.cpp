// A second application for the capture hook's tests: a window of its own
// process, in front, that records every key message it receives. When it sees
// the release of the input marker it reports what it saw, as WM_COPYDATA to the
// window named on its command line (an array of {message, wParam, lParam}, 32-bit
// each). It ends on WM_CLOSE, or by itself after 30 s.
//
//   capture_hook_target.exe REPORT_WINDOW_HEX
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/keyboard.h"

namespace {

constexpr char kTitle[] = "capture hook target";
constexpr UINT_PTR kLifetimeTimer = 1;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HWND report = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoul(argv[1], nullptr, 16)));

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "capture_hook_target";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 10,
                                  200, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    SetForegroundWindow(window);
    SetFocus(window);
    SetTimer(window, kLifetimeTimer, 30000, nullptr);

    std::vector<std::uint32_t> seen;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == window && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            if (msg.wParam == farimg_test::kInputMarker) {
                if (msg.message == WM_KEYUP) {
                    COPYDATASTRUCT data = {};
                    data.dwData = 1;
                    data.cbData = static_cast<DWORD>(seen.size() * sizeof seen[0]);
                    data.lpData = seen.data();
                    SendMessageA(report, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data));
                    seen.clear();
                }
            } else {
                seen.push_back(msg.message);
                seen.push_back(static_cast<std::uint32_t>(msg.wParam));
                seen.push_back(static_cast<std::uint32_t>(msg.lParam));
            }
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
