// installeHookClavierMainWindow / desinstalleHookClavierMainWindow through the
// loaded farimg.dll: a dialog of the test in front, its messages run through
// IsDialogMessage as a host's main window runs them, keys typed through the
// system's input queue, and the commands the command window receives recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hooks/help_viewer.h"
#include "support/files.h"
#include "support/keyboard.h"
#include "support/library.h"


namespace {

using farimg_test::RecordingWindow;
using farimg_test::WindowMessage;

constexpr int kFocusEdit = 101;
constexpr int kOtherEdit = 102;

WindowMessage Command(WPARAM id) { return {WM_COMMAND, id, 0}; }
const WindowMessage kMinimize = {WM_SYSCOMMAND, SC_MINIMIZE, 0};

// A modeless dialog in memory: a caption and two edit controls.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    dword(WS_POPUP | WS_CAPTION | WS_VISIBLE);  // style (no system menu: Alt opens nothing)
    dword(0);                                     // extended style
    t.push_back(2);                               // items
    for (int v : {10, 10, 160, 60}) t.push_back(static_cast<WORD>(v));  // x, y, cx, cy
    for (int v : {0, 0, 0}) t.push_back(static_cast<WORD>(v));          // no menu, default class, no title
    for (int id : {kFocusEdit, kOtherEdit}) {
        if (t.size() % 2) t.push_back(0);  // items start on a DWORD boundary
        dword(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
        dword(0);
        for (int v : {5, id == kFocusEdit ? 5 : 25, 140, 14}) t.push_back(static_cast<WORD>(v));
        t.push_back(static_cast<WORD>(id));
        for (int v : {0xFFFF, 0x0081}) t.push_back(static_cast<WORD>(v));  // class: edit
        t.push_back(0);                                   // no text
        t.push_back(0);                                   // no creation data
    }
    return t;
}

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The host's main window as the hook sees it: a dialog in front with its focus
// window, a command window apart, and the hook installed on this thread.
class MainWindowHook : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<WORD> dialogTemplate = DialogTemplate();
        dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), nullptr,
                                             DialogProc, 0);
        ASSERT_NE(nullptr, dialog_);
        focus_ = GetDlgItem(dialog_, kFocusEdit);
        other_ = GetDlgItem(dialog_, kOtherEdit);
        SetForegroundWindow(dialog_);
        SetFocus(focus_);
        farimg_test::RunPendingMessages(dialog_);
        ASSERT_EQ(dialog_, GetForegroundWindow());
        ASSERT_EQ(focus_, GetFocus());
        farimg_test::ClearKeyState();
    }
    void TearDown() override {
        FARIMG(desinstalleHookClavierMainWindow)();  // whatever a test left installed, even after a failure
        farimg_test::ClearKeyState();
        if (dialog_) DestroyWindow(dialog_);
        farimg_test::RunPendingMessages();
    }

    void Install(const char* helpFile = "C:\\Program Files\\Farandole\\farandole.hlp") {
        ASSERT_EQ(1, FARIMG(installeHookClavierMainWindow)(commands_.Handle(), focus_, helpFile));
    }
    void Sync() { ASSERT_TRUE(farimg_test::SyncInput(dialog_)) << "typed keys did not arrive"; }

    RecordingWindow commands_{"commands", false};
    HWND dialog_ = nullptr;
    HWND focus_ = nullptr;
    HWND other_ = nullptr;
};

struct KeyCase {
    std::vector<WORD> modifiers;
    WORD key;
    std::vector<WindowMessage> sent;
};

std::string KeyName(WORD key) {
    char name[16];
    if (key >= VK_F1 && key <= VK_F24)
        std::snprintf(name, sizeof name, "F%d", key - VK_F1 + 1);
    else if (key == VK_RETURN)
        std::snprintf(name, sizeof name, "Enter");
    else if (key == VK_DELETE)
        std::snprintf(name, sizeof name, "Delete");
    else
        std::snprintf(name, sizeof name, "%c", key);
    return name;
}

std::string Name(const std::vector<WORD>& modifiers, WORD key) {
    std::string name;
    for (WORD m : modifiers) name += m == VK_CONTROL ? "Ctrl+" : m == VK_SHIFT ? "Shift+" : "Alt+";
    return name + KeyName(key);
}

const std::vector<WORD> kCtrl = {VK_CONTROL};

const KeyCase kKeyTable[] = {
    {{}, VK_RETURN, {Command(285)}},
    {kCtrl, VK_RETURN, {Command(285)}},
    {{}, VK_DELETE, {Command(289)}},
    {kCtrl, 'C', {Command(258)}},
    {kCtrl, 'D', {Command(323)}},
    {kCtrl, 'E', {Command(324)}},
    {kCtrl, 'F', {Command(255)}},
    {kCtrl, 'H', {Command(762)}},
    {kCtrl, 'L', {Command(565)}},
    {kCtrl, 'M', {kMinimize}},
    {kCtrl, 'N', {Command(743)}},
    {kCtrl, 'O', {Command(288)}},
    {kCtrl, 'P', {Command(282)}},
    {kCtrl, 'Q', {Command(106)}},
    {kCtrl, 'S', {Command(322)}},
    {{VK_CONTROL, VK_SHIFT}, 'S', {Command(322)}},
    {kCtrl, 'U', {Command(256)}},
    {kCtrl, 'V', {Command(528)}},
    {kCtrl, 'W', {Command(761)}},
    {kCtrl, VK_F1, {Command(518)}},
    {kCtrl, VK_F2, {Command(513)}},
    {{}, VK_F2, {Command(907)}},
    {{}, VK_F4, {Command(482)}},
    {kCtrl, VK_F4, {Command(482)}},
    {{}, VK_F5, {Command(1527)}},
    {kCtrl, VK_F5, {Command(1527)}},
    {{}, VK_F7, {Command(606)}},
    {kCtrl, VK_F7, {Command(606)}},
    {{}, VK_F11, {Command(431)}},
    {kCtrl, VK_F11, {Command(431)}},
    {kCtrl, VK_F12, {Command(747)}},
    // Keys that send nothing. Letters typed alone also bring WM_CHAR messages
    // whose character codes are those of function keys ('s' is 115, VK_F4; 't'
    // is VK_F5; 'v' is VK_F7; 'z' is VK_F11): only WM_KEYDOWN counts.
    {{}, VK_F12, {}},
    {{}, 'S', {}},
    {{}, 'T', {}},
    {{}, 'V', {}},
    {{}, 'Z', {}},
    {{}, 'C', {}},
    {{VK_SHIFT}, 'S', {}},
    {kCtrl, 'A', {}},
    {kCtrl, 'B', {}},
    {kCtrl, 'G', {}},
    {kCtrl, 'I', {}},
    {kCtrl, 'J', {}},
    {kCtrl, 'K', {}},
    {kCtrl, 'R', {}},
    {kCtrl, 'T', {}},
    {kCtrl, 'X', {}},
    {kCtrl, 'Y', {}},
    {kCtrl, 'Z', {}},
    {kCtrl, '0', {}},
    {kCtrl, '7', {}},
    {{}, VK_F3, {}},
    {kCtrl, VK_F3, {}},
    {{}, VK_F6, {}},
    {{}, VK_F8, {}},
    {kCtrl, VK_F9, {}},
    {{}, VK_F10, {}},
    {kCtrl, VK_F10, {}},
    // With Alt held the keys come as WM_SYSKEYDOWN: nothing is sent.
    {{VK_MENU}, VK_F5, {}},
    {{VK_MENU}, VK_F11, {}},
    {{VK_MENU}, 'S', {}},
};

// Each key of the table, typed once with the focus on the focus window: the
// command window receives exactly the row's command, and the key still goes on
// to the dialog.
TEST_F(MainWindowHook, KeyTable) {
    Install();
    for (const KeyCase& c : kKeyTable) {
        SCOPED_TRACE(Name(c.modifiers, c.key));
        commands_.Clear();
        farimg_test::Type(c.modifiers, c.key);
        Sync();
        EXPECT_EQ(c.sent, commands_.Commands());
    }
}

// Enter and Delete act only while the focus window has the focus.
TEST_F(MainWindowHook, EnterAndDeleteNeedTheFocusWindow) {
    Install();
    SetFocus(other_);
    for (WORD key : {VK_RETURN, VK_DELETE}) {
        SCOPED_TRACE(KeyName(key));
        commands_.Clear();
        farimg_test::Type({}, key);
        farimg_test::Type(kCtrl, key);
        Sync();
        EXPECT_TRUE(commands_.Commands().empty()) << farimg_test::Describe(commands_.Commands());
    }
    // Other shortcuts do not look at the focus.
    commands_.Clear();
    farimg_test::Type(kCtrl, 'S');
    Sync();
    EXPECT_EQ(std::vector<WindowMessage>{Command(322)}, commands_.Commands());
}

// Holding a combination sends its command with every auto-repeat.
TEST_F(MainWindowHook, AutoRepeatsSendAgain) {
    Install();
    farimg_test::Type(kCtrl, 'N', 3);
    Sync();
    EXPECT_EQ(std::vector<WindowMessage>(4, Command(743)), commands_.Commands());
}

// The command is sent before the dialog handles the key, and the dialog still
// gets it: Ctrl+S reaches the focused edit control after 322 was handled.
struct EditWatch {
    static WNDPROC original;
    static const RecordingWindow* commands;
    static std::vector<std::size_t> commandsBeforeKey;  // one entry per Ctrl+S press seen
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_KEYDOWN && wParam == 'S') commandsBeforeKey.push_back(commands->Commands().size());
        return CallWindowProcA(original, window, message, wParam, lParam);
    }
};
WNDPROC EditWatch::original = nullptr;
const RecordingWindow* EditWatch::commands = nullptr;
std::vector<std::size_t> EditWatch::commandsBeforeKey;

TEST_F(MainWindowHook, KeyGoesOnToTheDialogAfterItsCommand) {
    Install();
    EditWatch::commands = &commands_;
    EditWatch::commandsBeforeKey.clear();
    EditWatch::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(focus_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditWatch::Proc)));
    farimg_test::Type(kCtrl, 'S');
    Sync();
    SetWindowLongPtrA(focus_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditWatch::original));
    EXPECT_EQ(std::vector<WindowMessage>{Command(322)}, commands_.Commands());
    EXPECT_EQ(std::vector<std::size_t>{1}, EditWatch::commandsBeforeKey);
}

// --- The hook procedure in the filter chain ---

// A message filter of the test, installed before the library's, so it is the
// next hook the library's procedure passes messages on to.
struct NextFilter {
    static std::vector<int> codes;
    static LRESULT answer;
    static HHOOK hook;
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        codes.push_back(code);
        if (code < 0) return CallNextHookEx(hook, code, wParam, lParam);
        return answer;
    }
};
std::vector<int> NextFilter::codes;
LRESULT NextFilter::answer = 0;
HHOOK NextFilter::hook = nullptr;

TEST_F(MainWindowHook, PassesEveryMessageOnAndReturnsTheNextHooksResult) {
    NextFilter::codes.clear();
    NextFilter::hook = SetWindowsHookExA(WH_MSGFILTER, NextFilter::Proc, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, NextFilter::hook);
    Install();

    BYTE state[256] = {};
    state[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(state));
    auto key = [this](UINT message, WPARAM wParam) { return MSG{focus_, message, wParam, 0x001F0001, 0, {0, 0}}; };

    // Ctrl is down throughout. Only WM_KEYDOWN under MSGF_DIALOGBOX sends; 's'
    // as a character is 115, which as a key would be F4 (482), and 't' F5.
    struct Filtered {
        const char* what;
        int code;
        MSG msg;
        LRESULT nextAnswer;
        std::vector<WindowMessage> sent;
    };
    const Filtered kFiltered[] = {
        {"WM_KEYDOWN S", MSGF_DIALOGBOX, key(WM_KEYDOWN, 'S'), 0, {Command(322)}},
        {"WM_KEYDOWN S, next hook says handled", MSGF_DIALOGBOX, key(WM_KEYDOWN, 'S'), 1, {Command(322)}},
        {"WM_KEYUP S", MSGF_DIALOGBOX, key(WM_KEYUP, 'S'), 0, {}},
        {"WM_CHAR s", MSGF_DIALOGBOX, key(WM_CHAR, 's'), 0, {}},
        {"WM_CHAR t", MSGF_DIALOGBOX, key(WM_CHAR, 't'), 1, {}},
        {"WM_SYSKEYDOWN F5", MSGF_DIALOGBOX, key(WM_SYSKEYDOWN, VK_F5), 0, {}},
        {"WM_SYSKEYDOWN S", MSGF_DIALOGBOX, key(WM_SYSKEYDOWN, 'S'), 0, {}},
        {"WM_KEYDOWN S in a menu", MSGF_MENU, key(WM_KEYDOWN, 'S'), 1, {}},
        {"WM_KEYDOWN F5 in a scroll bar", MSGF_SCROLLBAR, key(WM_KEYDOWN, VK_F5), 0, {}},
        {"WM_KEYDOWN S, a code of the application", MSGF_USER + 7, key(WM_KEYDOWN, 'S'), 1, {}},
    };
    for (const Filtered& f : kFiltered) {
        SCOPED_TRACE(std::string(f.what) + ", hook code " + std::to_string(f.code));
        NextFilter::codes.clear();
        NextFilter::answer = f.nextAnswer;
        commands_.Clear();
        MSG msg = f.msg;
        EXPECT_EQ(f.nextAnswer != 0, CallMsgFilterA(&msg, f.code) != FALSE);
        EXPECT_EQ(std::vector<int>{f.code}, NextFilter::codes);
        EXPECT_EQ(f.sent, commands_.Commands());
    }
    UnhookWindowsHookEx(NextFilter::hook);
}

// --- F1 and the help viewer ---

TEST_F(MainWindowHook, F1StartsTheHelpViewerOnTheHelpFile) {
    farimg_test::HelpViewer viewer;
    ASSERT_TRUE(viewer.Ready());
    Install("C:\\Program Files\\Farandole\\aide.hlp");
    farimg_test::Type(kCtrl, VK_F1);  // a command, no viewer
    farimg_test::Type({}, VK_F1);
    farimg_test::Type({VK_SHIFT}, VK_F1);  // Shift is not examined
    Sync();
    EXPECT_EQ(std::vector<WindowMessage>{Command(518)}, commands_.Commands());
    EXPECT_EQ((std::vector<std::string>{"WinHlp32 \"C:\\Program Files\\Farandole\\aide.hlp\"",
                                        "WinHlp32 \"C:\\Program Files\\Farandole\\aide.hlp\""}),
              viewer.CommandLines());
}

// The path reaches the viewer as one argument: in quotes, so that its spaces do
// not split it; a path the host quoted already is not quoted twice, and an
// empty one starts the viewer on no file.
TEST_F(MainWindowHook, HelpFilePathReachesTheViewerWhole) {
    const struct {
        const char* helpFile;
        const char* commandLine;
    } cases[] = {
        {"C:\\Program Files\\Farandole\\aide en ligne.hlp",
         "WinHlp32 \"C:\\Program Files\\Farandole\\aide en ligne.hlp\""},
        {"C:\\Aide\\farandole.hlp", "WinHlp32 \"C:\\Aide\\farandole.hlp\""},
        {"\"C:\\Program Files\\aide.hlp\"", "WinHlp32 \"C:\\Program Files\\aide.hlp\""},
        {"", "WinHlp32 "},
    };
    farimg_test::HelpViewer viewer;
    ASSERT_TRUE(viewer.Ready());
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        Install(c.helpFile);
        farimg_test::Type({}, VK_F1);
        Sync();
        expected.push_back(c.commandLine);
    }
    EXPECT_EQ(expected, viewer.CommandLines());
}

// The command line holds a path of 250 characters; a longer one is not cut into
// some other file's name: F1 then starts nothing.
TEST_F(MainWindowHook, HelpFilePathLimit) {
    farimg_test::HelpViewer viewer;
    ASSERT_TRUE(viewer.Ready());
    std::string longest = "C:\\" + std::string(243, 'h') + ".hlp";
    ASSERT_EQ(250u, longest.size());
    Install(longest.c_str());
    farimg_test::Type({}, VK_F1);
    Sync();
    EXPECT_EQ(std::vector<std::string>{"WinHlp32 \"" + longest + "\""}, viewer.CommandLines());

    std::string tooLong = "C:\\" + std::string(244, 'h') + ".hlp";
    ASSERT_NE(FALSE, FARIMG(desinstalleHookClavierMainWindow)());
    Install(tooLong.c_str());
    farimg_test::Type({}, VK_F1);
    farimg_test::Type(kCtrl, 'S');  // the other shortcuts still work
    Sync();
    EXPECT_EQ(std::vector<std::string>{"WinHlp32 \"" + longest + "\""}, viewer.CommandLines());
    EXPECT_EQ(std::vector<WindowMessage>{Command(322)}, commands_.Commands());
}

// --- Installation and removal ---

TEST_F(MainWindowHook, InstallAndRemoveResults) {
    EXPECT_EQ(1, FARIMG(installeHookClavierMainWindow)(commands_.Handle(), focus_, "help.hlp"));
    EXPECT_NE(FALSE, FARIMG(desinstalleHookClavierMainWindow)());
    EXPECT_EQ(FALSE, FARIMG(desinstalleHookClavierMainWindow)()) << "nothing is installed";
    farimg_test::Type(kCtrl, 'S');
    Sync();
    EXPECT_TRUE(commands_.Commands().empty());
}

// A second installation replaces the first, windows and hook: the commands go
// to the new command window, once, and one removal leaves no hook.
TEST_F(MainWindowHook, SecondInstallationReplacesTheFirst) {
    RecordingWindow second("second commands", false);
    ASSERT_EQ(1, FARIMG(installeHookClavierMainWindow)(commands_.Handle(), focus_, "help.hlp"));
    ASSERT_EQ(1, FARIMG(installeHookClavierMainWindow)(second.Handle(), focus_, "help.hlp"));
    farimg_test::Type(kCtrl, 'S');
    Sync();
    EXPECT_TRUE(commands_.Commands().empty());
    EXPECT_EQ(std::vector<WindowMessage>{Command(322)}, second.Commands());

    EXPECT_NE(FALSE, FARIMG(desinstalleHookClavierMainWindow)());
    second.Clear();
    farimg_test::Type(kCtrl, 'S');
    Sync();
    EXPECT_TRUE(second.Commands().empty()) << "the first hook is still installed";
    EXPECT_EQ(FALSE, FARIMG(desinstalleHookClavierMainWindow)());
}

}  // namespace
