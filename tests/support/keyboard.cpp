/*
 * Puts key events into the system's input queue with SendInput and pumps the calling thread's
 * messages so that its windows get them. Typing only queues events; a window sees them when
 * RunPendingMessages or SyncInput takes them off the queue and hands them to Dispatch. SyncInput
 * types a marker key behind them and pumps until its release comes round, relying on the queue
 * keeping its order. RecordingWindow is the receiving end: its window procedure appends commands
 * and key messages to two lists, which grow until Clear. Message queue, focus and key state belong
 * to a thread, so typing and pumping go on the window's own thread.
 */
#include "support/keyboard.h"

#include <cstdio>

namespace farimg_test {
namespace {

INPUT KeyInput(WORD virtualKey, bool release) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    return input;
}

void SendKey(WORD virtualKey, bool release) {
    INPUT input = KeyInput(virtualKey, release);
    SendInput(1, &input, sizeof input);
}

void Dispatch(HWND dialog, MSG* msg) {
    // IsDialogMessage translates and dispatches what it handles, so going on after it returns true
    // would deliver the message twice.
    if (dialog && IsDialogMessageA(dialog, msg)) return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

const char kRecordingClass[] = "farimg_test_recording_window";

}  // namespace

void KeyDown(WORD virtualKey) { SendKey(virtualKey, false); }
void KeyUp(WORD virtualKey) { SendKey(virtualKey, true); }

// Wine 8 under Xvfb: once a thread's queue has run empty, GetKeyState reports a
// modifier pressed through SendInput, and not yet released, as up again
// (view_window_hook_test.cpp marks it).
void Type(const std::vector<WORD>& modifiers, WORD virtualKey, int repeats) {
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) inputs.push_back(KeyInput(m, false));
    // `<=` because the first press is not a repeat: repeats = 2 gives three presses before the
    // single release.
    for (int i = 0; i <= repeats; ++i) inputs.push_back(KeyInput(virtualKey, false));
    inputs.push_back(KeyInput(virtualKey, true));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) inputs.push_back(KeyInput(*m, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void RunPendingMessages(HWND dialog) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) Dispatch(dialog, &msg);
}

bool SyncInput(HWND dialog, DWORD timeoutMs) {
    KeyDown(kInputMarker);
    KeyUp(kInputMarker);
    DWORD start = GetTickCount();
    MSG msg;
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            bool marker = msg.message == WM_KEYUP && msg.wParam == kInputMarker;
            Dispatch(dialog, &msg);
            if (marker) {
                RunPendingMessages(dialog);
                return true;
            }
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. The test below it also keeps `timeoutMs - waited` from going under zero.
        DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - waited, QS_ALLINPUT);
    }
}

void ClearKeyState() {
    BYTE state[256] = {};
    SetKeyboardState(state);
}

bool operator==(const WindowMessage& a, const WindowMessage& b) {
    return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

std::string Describe(const WindowMessage& m) {
    char text[64];
    std::snprintf(text, sizeof text, "{0x%04X, %lu, 0x%08lX}", m.message, static_cast<unsigned long>(m.wParam),
                  static_cast<unsigned long>(m.lParam));
    return text;
}

std::string Describe(const std::vector<WindowMessage>& messages) {
    std::string text = "[";
    // The size passes 1 once an entry follows the bracket, so the first gets no space before it
    // and an empty list gives "[]".
    for (const WindowMessage& m : messages) text += (text.size() > 1 ? " " : "") + Describe(m);
    return text + "]";
}

void PrintTo(const WindowMessage& m, std::ostream* out) { *out << Describe(m); }

RecordingWindow::RecordingWindow(const char* title, bool visible) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kRecordingClass;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    // No system menu: Alt pressed and released alone opens nothing.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | (visible ? WS_VISIBLE : 0);
    window_ = CreateWindowExA(0, kRecordingClass, title, style, 10, 10, 200, 120, nullptr, nullptr,
                              windowClass.hInstance, this);
}

RecordingWindow::~RecordingWindow() {
    // DestroyWindow calls Proc before it returns; the lists that Proc appends to still exist while
    // the destructor's body runs.
    if (window_) DestroyWindow(window_);
    RunPendingMessages();
}

// The message is checked as well as wParam, because WM_CHAR carries a character code there: 'a' is
// 0x61, which is also VK_NUMPAD1.
std::vector<WindowMessage> RecordingWindow::KeysOf(WORD virtualKey) const {
    std::vector<WindowMessage> keys;
    for (const WindowMessage& m : keys_)
        if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN ||
             m.message == WM_SYSKEYUP) &&
            m.wParam == virtualKey)
            keys.push_back(m);
    return keys;
}

void RecordingWindow::Clear() {
    commands_.clear();
    keys_.clear();
}

bool RecordingWindow::BringToFront() {
    SetForegroundWindow(window_);
    SetFocus(window_);
    RunPendingMessages();
    // The state is asked for afterwards, since the system may refuse SetForegroundWindow.
    return GetForegroundWindow() == window_ && GetFocus() == window_;
}

LRESULT CALLBACK RecordingWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE has stored the pointer; those go straight to
    // DefWindowProc.
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && (message == WM_COMMAND || message == WM_SYSCOMMAND)) {
        self->commands_.push_back({message, wParam, lParam});
        return 0;
    }
    if (self && message >= WM_KEYFIRST && message <= WM_KEYLAST && wParam != kInputMarker)
        self->keys_.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace farimg_test
