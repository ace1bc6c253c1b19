// installeHookCapture / desinstalleHookCapture through the loaded farimg.dll:
// the hook is installed for real, keys are typed through the system's input
// queue into a window in front, and the test looks at what the host's window
// titled "Farandole" receives and what the application in front still sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/keyboard.h"
#include "support/library.h"
#include "support/process.h"
#include "support/registry.h"

namespace {

using farimg_test::RecordingWindow;
using farimg_test::WindowMessage;

constexpr char kCaptureKey[] = "Capture";
const WindowMessage kCaptureCommand = {WM_COMMAND, 617, 0};

std::vector<WindowMessage> Captures(int count) { return std::vector<WindowMessage>(count, kCaptureCommand); }

// The host's window (hidden, found by its title), a target window in front, and
// the trigger code in the registry.
class CaptureHook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, host_.Handle());
        ASSERT_TRUE(target_.BringToFront()) << "the target window cannot be brought to the front";
        farimg_test::ClearKeyState();
    }
    void TearDown() override {
        FARIMG(desinstalleHookCapture)();  // whatever a test left installed, even after a failure
        farimg_test::ClearKeyState();
    }

    void SetTrigger(std::int32_t code) {
        ASSERT_TRUE(registry_.SetDword(kCaptureKey, "declenchement", static_cast<DWORD>(code)));
    }
    void Install() {
        ASSERT_EQ(1, FARIMG(installeHookCapture)());
    }
    void Sync() { ASSERT_TRUE(farimg_test::SyncInput()) << "typed keys did not arrive"; }

    farimg_test::FarandoleRegistry registry_;
    RecordingWindow host_{"Farandole", false};
    RecordingWindow target_{"capture hook test window"};
};

// One keystroke of a hot key candidate: `key` pressed with `modifiers` held, with
// two auto-repeats (three presses, one release), as holding it a moment gives.
struct TriggerCase {
    std::int32_t code;
    std::vector<WORD> modifiers;
    WORD key;
    bool captures;
};

std::string Name(const TriggerCase& c) {
    std::string name = "code " + std::to_string(c.code) + ", keys";
    for (WORD m : c.modifiers) name += m == VK_CONTROL ? " Ctrl" : m == VK_SHIFT ? " Shift" : " Alt";
    char key[16];
    if (c.key >= VK_F1 && c.key <= VK_F24)
        std::snprintf(key, sizeof key, " F%d", c.key - VK_F1 + 1);
    else if (c.key == VK_SNAPSHOT)
        std::snprintf(key, sizeof key, " PrintScreen");
    else
        std::snprintf(key, sizeof key, " %c", c.key);
    return name + key;
}

const TriggerCase kTriggerCases[] = {
    {0, {}, VK_SNAPSHOT, true},
    {0, {VK_CONTROL}, VK_SNAPSHOT, true},
    {0, {}, 'A', false},
    {0, {}, VK_F5, false},
    {1, {}, VK_F1, true},
    {1, {VK_CONTROL}, VK_F1, true},
    {1, {VK_SHIFT}, VK_F1, true},
    {1, {}, VK_F2, false},
    {5, {}, VK_F5, true},
    {5, {VK_CONTROL}, VK_F5, true},
    {5, {VK_SHIFT}, VK_F5, true},
    {5, {VK_MENU}, VK_F5, true},
    {5, {}, VK_F6, false},
    {5, {}, 'A', false},
    {12, {}, VK_F12, true},
    {12, {}, VK_F11, false},
    {13, {VK_CONTROL}, VK_F1, true},
    {13, {}, VK_F1, false},
    {13, {VK_SHIFT}, VK_F1, false},
    {17, {}, VK_F5, false},
    {17, {VK_CONTROL}, VK_F5, true},
    {17, {VK_CONTROL, VK_SHIFT}, VK_F5, true},
    {17, {VK_SHIFT}, VK_F5, false},
    {17, {VK_CONTROL}, VK_F6, false},
    {24, {VK_CONTROL}, VK_F12, true},
    {24, {}, VK_F12, false},
    {25, {VK_SHIFT}, VK_F1, true},
    {25, {}, VK_F1, false},
    {25, {VK_CONTROL}, VK_F1, false},
    {29, {VK_SHIFT}, VK_F5, true},
    {29, {VK_SHIFT, VK_CONTROL}, VK_F5, true},
    {29, {}, VK_F5, false},
    {29, {VK_CONTROL}, VK_F5, false},
    {36, {VK_SHIFT}, VK_F12, true},
    {36, {VK_CONTROL}, VK_F12, false},
    {37, {}, VK_F1, false},
    {37, {VK_SHIFT}, VK_F12, false},
    {37, {}, VK_SNAPSHOT, false},
    {-1, {}, VK_F1, false},
    {-1, {VK_CONTROL}, VK_F12, false},
    {-1, {}, VK_SNAPSHOT, false},
};

// A hot key captures once per keystroke however long it is held, and the
// application in front sees none of its events; any other key reaches the
// application whole (three presses and a release) and captures nothing.
TEST_F(CaptureHook, TriggerCodes) {
    Install();
    for (const TriggerCase& c : kTriggerCases) {
        SCOPED_TRACE(Name(c));
        SetTrigger(c.code);
        host_.Clear();
        target_.Clear();
        farimg_test::Type(c.modifiers, c.key, 2);
        Sync();
        EXPECT_EQ(Captures(c.captures ? 1 : 0), host_.Commands()) << farimg_test::Describe(host_.Commands());
        EXPECT_EQ(c.captures ? 0u : 4u, target_.KeysOf(c.key).size()) << farimg_test::Describe(target_.Keys());
        for (WORD m : c.modifiers) EXPECT_EQ(2u, target_.KeysOf(m).size()) << "modifier " << m;
    }
}

// With code 0, Print Screen's release is enough: Windows often keeps its press
// from keyboard hooks. (Wine 8 delivers an injected press to the hooks like any
// other key: the table above sees both events of Print Screen under code 37.)
TEST_F(CaptureHook, PrintScreenReleaseAloneCaptures) {
    SetTrigger(0);
    Install();
    farimg_test::KeyUp(VK_SNAPSHOT);
    Sync();
    EXPECT_EQ(Captures(1), host_.Commands());
    EXPECT_TRUE(target_.KeysOf(VK_SNAPSHOT).empty());
}

// The Print Screen toggle bit of the key state says nothing about the key being
// pressed now: other keys typed while it is set reach the application.
TEST_F(CaptureHook, PrintScreenToggleBitSwallowsNothing) {
    SetTrigger(0);
    Install();
    BYTE state[256] = {};
    state[VK_SNAPSHOT] = 0x01;
    ASSERT_TRUE(SetKeyboardState(state));
    farimg_test::Type({}, 'A');
    farimg_test::Type({VK_SHIFT}, 'B');
    Sync();
    EXPECT_EQ(1, GetKeyState(VK_SNAPSHOT) & 1) << "the toggle bit did not stay set";
    EXPECT_TRUE(host_.Commands().empty()) << farimg_test::Describe(host_.Commands());
    EXPECT_EQ(2u, target_.KeysOf('A').size());
    EXPECT_EQ(2u, target_.KeysOf('B').size());
}

// The trigger is read at every event: a new code counts from the next key on.
TEST_F(CaptureHook, RewrittenTriggerTakesEffectAtTheNextEvent) {
    SetTrigger(5);
    Install();
    farimg_test::Type({}, VK_F5);
    Sync();
    EXPECT_EQ(Captures(1), host_.Commands());

    SetTrigger(6);
    host_.Clear();
    target_.Clear();
    farimg_test::Type({}, VK_F5);
    farimg_test::Type({}, VK_F6);
    Sync();
    EXPECT_EQ(Captures(1), host_.Commands());
    EXPECT_EQ(2u, target_.KeysOf(VK_F5).size());
    EXPECT_TRUE(target_.KeysOf(VK_F6).empty());
}

// A trigger that cannot be read names no hot key: every key passes. The value's
// type is not looked at, only its four bytes.
TEST_F(CaptureHook, UnreadableTriggerLetsEveryKeyPass) {
    struct Stored {
        const char* what;
        bool key;
        bool value;
        DWORD type;
        farimg_test::Bytes data;
        bool captures;
    };
    const Stored kStored[] = {
        {"no Capture key", false, false, REG_DWORD, {}, false},
        {"no declenchement value", true, false, REG_DWORD, {}, false},
        {"2 bytes", true, true, REG_BINARY, {5, 0}, false},
        {"8 bytes", true, true, REG_BINARY, {5, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty", true, true, REG_BINARY, {}, false},
        {"4 bytes of REG_BINARY", true, true, REG_BINARY, {5, 0, 0, 0}, true},
    };
    Install();
    for (const Stored& s : kStored) {
        SCOPED_TRACE(s.what);
        registry_.RemoveAll();
        if (s.key) {
            ASSERT_TRUE(registry_.CreateKey(kCaptureKey));
        }
        if (s.value) {
            ASSERT_TRUE(registry_.SetRaw(kCaptureKey, "declenchement", s.type, s.data));
        }
        host_.Clear();
        target_.Clear();
        farimg_test::Type({}, VK_F5, 1);
        Sync();
        EXPECT_EQ(Captures(s.captures ? 1 : 0), host_.Commands());
        EXPECT_EQ(s.captures ? 0u : 3u, target_.KeysOf(VK_F5).size()) << farimg_test::Describe(target_.Keys());
    }
}

// Without a window titled "Farandole" nobody would take the capture: the hot
// key is left to the application, press and release.
TEST_F(CaptureHook, WithoutTheHostWindowTheHotKeyPasses) {
    SetTrigger(5);
    Install();
    SetWindowTextA(host_.Handle(), "not the host");
    farimg_test::Type({}, VK_F5, 1);
    Sync();
    SetWindowTextA(host_.Handle(), "Farandole");
    EXPECT_TRUE(host_.Commands().empty()) << farimg_test::Describe(host_.Commands());
    EXPECT_EQ(3u, target_.KeysOf(VK_F5).size()) << farimg_test::Describe(target_.Keys());
}

// A peek that leaves the event queued (HC_NOREMOVE) is passed on untouched; the
// capture happens when the event is taken.
TEST_F(CaptureHook, PeekWithoutRemovingPassesOn) {
    SetTrigger(5);
    Install();
    farimg_test::KeyDown(VK_F5);
    MSG msg = {};
    DWORD start = GetTickCount();
    bool peeked = false;
    while (!(peeked = PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) && GetTickCount() - start < 5000)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_KEY);
    ASSERT_TRUE(peeked);
    EXPECT_EQ(static_cast<WPARAM>(VK_F5), msg.wParam);
    EXPECT_FALSE(PeekMessageA(&msg, host_.Handle(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) << "captured on a peek";

    farimg_test::KeyUp(VK_F5);
    Sync();
    EXPECT_EQ(Captures(1), host_.Commands());
    EXPECT_TRUE(target_.KeysOf(VK_F5).empty()) << farimg_test::Describe(target_.Keys());
}

TEST_F(CaptureHook, InstallAndRemoveResults) {
    SetTrigger(5);
    EXPECT_EQ(1, FARIMG(installeHookCapture)());
    EXPECT_NE(FALSE, FARIMG(desinstalleHookCapture)());
    // Nothing is installed now: nothing to remove.
    EXPECT_EQ(FALSE, FARIMG(desinstalleHookCapture)());
    farimg_test::Type({}, VK_F5);
    Sync();
    EXPECT_TRUE(host_.Commands().empty());
    EXPECT_EQ(2u, target_.KeysOf(VK_F5).size());
}

// A second installation replaces the first: one removal leaves no hook, and a
// key is captured once, not once per installation.
TEST_F(CaptureHook, SecondInstallationReplacesTheFirst) {
    SetTrigger(5);
    ASSERT_EQ(1, FARIMG(installeHookCapture)());
    ASSERT_EQ(1, FARIMG(installeHookCapture)());
    farimg_test::Type({}, VK_F5);
    Sync();
    EXPECT_EQ(Captures(1), host_.Commands());

    EXPECT_NE(FALSE, FARIMG(desinstalleHookCapture)());
    host_.Clear();
    target_.Clear();
    farimg_test::Type({}, VK_F5);
    Sync();
    EXPECT_TRUE(host_.Commands().empty()) << "the first hook is still installed";
    EXPECT_EQ(2u, target_.KeysOf(VK_F5).size());
    EXPECT_EQ(FALSE, FARIMG(desinstalleHookCapture)());
}

// --- System-wide: keys typed into another process ---

// Receives the target application's report of the key messages it saw.
class ReportWindow {
public:
    ReportWindow() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "capture_hook_report";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "report", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, this);
    }
    ~ReportWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }
    bool received = false;
    std::vector<WindowMessage> keys;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<ReportWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self && message == WM_COPYDATA) {
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            auto* words = static_cast<const std::uint32_t*>(data->lpData);
            for (DWORD i = 0; i + 3 <= data->cbData / 4; i += 3)
                self->keys.push_back({words[i], words[i + 1], static_cast<LPARAM>(words[i + 2])});
            self->received = true;
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND window_ = nullptr;
};

bool WaitUntil(bool (*done)(void*), void* context, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done(context)) {
        if (GetTickCount() - start >= timeoutMs) return false;
        farimg_test::RunPendingMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

std::vector<WindowMessage> KeysOf(const std::vector<WindowMessage>& keys, WPARAM virtualKey) {
    std::vector<WindowMessage> of;
    for (const WindowMessage& m : keys)
        if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP) && m.wParam == virtualKey) of.push_back(m);
    return of;
}

TEST_F(CaptureHook, HotKeyTypedInAnotherProcessReachesTheHostOnly) {
    SetTrigger(5);
    Install();
    ReportWindow report;
    ASSERT_NE(nullptr, report.Handle());

    char handle[16];
    std::snprintf(handle, sizeof handle, "%lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(report.Handle())));
    farimg_test::ChildProcess target("\"" + farimg_test::ExeFolder() + "\\capture_hook_target.exe\" " + handle);
    ASSERT_TRUE(target.Started()) << "error " << GetLastError();
    HWND window = farimg_test::WaitForWindow("capture hook target", target.ProcessId(), true, 10000);
    ASSERT_NE(nullptr, window) << "the other application did not come to the front";
    struct Close {
        HWND window;
        ~Close() { PostMessageA(window, WM_CLOSE, 0, 0); }
    } close{window};

    farimg_test::Type({}, VK_F5, 2);
    farimg_test::Type({}, 'A');
    farimg_test::KeyDown(farimg_test::kInputMarker);
    farimg_test::KeyUp(farimg_test::kInputMarker);
    ASSERT_TRUE(WaitUntil([](void* r) { return static_cast<ReportWindow*>(r)->received; }, &report, 10000))
        << "no report from the other application";
    farimg_test::RunPendingMessages();

    EXPECT_EQ(Captures(1), host_.Commands()) << farimg_test::Describe(host_.Commands());
    EXPECT_TRUE(KeysOf(report.keys, VK_F5).empty()) << farimg_test::Describe(report.keys);
    EXPECT_EQ(2u, KeysOf(report.keys, 'A').size()) << farimg_test::Describe(report.keys);
    EXPECT_TRUE(target_.Keys().empty()) << "keys reached the test's own window";
}

}  // namespace
