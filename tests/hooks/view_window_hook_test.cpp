// installeHookClavierViewWindow / desinstalleHookClavierViewWindow through the
// loaded farimg.dll: a view window of the test in front, keys typed through the
// system's input queue, the commands the command window receives recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/keyboard.h"
#include "support/library.h"
#include "support/platform.h"

namespace {

using farimg_test::RecordingWindow;
using farimg_test::WindowMessage;

WindowMessage Command(WPARAM id) { return {WM_COMMAND, id, 0}; }
std::vector<WindowMessage> Commands(std::initializer_list<WPARAM> ids) {
    std::vector<WindowMessage> commands;
    for (WPARAM id : ids) commands.push_back(Command(id));
    return commands;
}

class ViewWindowHook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(view_.BringToFront()) << "the view window cannot be brought to the front";

    }
    void TearDown() override {
        FARIMG(desinstalleHookClavierViewWindow)();  // whatever a test left installed, even after a failure
    }
    void Install() {
        ASSERT_EQ(1, FARIMG(installeHookClavierViewWindow)(commands_.Handle()));
    }
    void Sync() { ASSERT_TRUE(farimg_test::SyncInput()) << "typed keys did not arrive"; }
    void Clear() {
        commands_.Clear();
        view_.Clear();
    }

    RecordingWindow commands_{"commands", false};
    RecordingWindow view_{"view"};
};

struct ComboCase {
    std::vector<WORD> modifiers;
    WORD key;
    int repeats;
    std::vector<WindowMessage> sent;
};

std::string Name(const ComboCase& c) {
    std::string name;
    for (WORD m : c.modifiers) name += m == VK_CONTROL ? "Ctrl+" : m == VK_SHIFT ? "Shift+" : "Alt+";
    char key[16];
    if (c.key >= VK_F1 && c.key <= VK_F24)
        std::snprintf(key, sizeof key, "F%d", c.key - VK_F1 + 1);
    else
        std::snprintf(key, sizeof key, "%c", c.key);
    return name + key + " x" + std::to_string(c.repeats + 1);
}

const std::vector<WORD> kCtrl = {VK_CONTROL};
const std::vector<WORD> kCtrlShift = {VK_CONTROL, VK_SHIFT};

const ComboCase kCombos[] = {
    {{}, VK_F11, 0, Commands({431})},
    {{VK_SHIFT}, VK_F11, 0, Commands({431})},
    {kCtrl, VK_F11, 0, {}},
    {kCtrl, 'C', 0, Commands({631})},
    {kCtrlShift, 'C', 0, Commands({879})},
    {kCtrl, 'S', 0, Commands({286})},
    {kCtrlShift, 'S', 0, Commands({880})},
    {kCtrl, 'F', 0, Commands({431})},
    {kCtrlShift, 'F', 0, Commands({431})},
    {kCtrl, 'I', 0, Commands({885})},
    {kCtrlShift, 'I', 0, Commands({885})},
    {kCtrl, 'R', 0, Commands({596})},
    {{VK_CONTROL, VK_MENU}, 'R', 0, Commands({596})},
    {kCtrl, 'Q', 0, Commands({286})},
    {kCtrlShift, 'Q', 0, Commands({286})},
    // One press sends once; each auto-repeat sends again; the release sends nothing.
    {kCtrl, 'R', 2, Commands({596, 596, 596})},
    {{}, VK_F11, 1, Commands({431, 431})},
    // Keys that send nothing.
    {{}, 'C', 0, {}},
    {{}, 'S', 0, {}},
    {{VK_SHIFT}, 'S', 0, {}},
    {{}, 'F', 0, {}},
    {{}, 'R', 0, {}},
    {{}, 'Q', 0, {}},
    {kCtrl, 'A', 0, {}},
    {kCtrl, 'V', 0, {}},
    {kCtrl, VK_F10, 0, {}},
    {{}, VK_F10, 0, {}},
    {{}, VK_F12, 0, {}},
};

// Each combination, typed once: the command window receives exactly the row's
// commands, and the view window still receives every key.
TEST_F(ViewWindowHook, Combinations) {
    Install();
    for (const ComboCase& c : kCombos) {
        SCOPED_TRACE(Name(c));
        Clear();
        farimg_test::Type(c.modifiers, c.key, c.repeats);
        Sync();
        EXPECT_EQ(c.sent, commands_.Commands());
        EXPECT_EQ(static_cast<std::size_t>(c.repeats + 2), view_.KeysOf(c.key).size())
            << farimg_test::Describe(view_.Keys());
        for (WORD m : c.modifiers) EXPECT_EQ(2u, view_.KeysOf(m).size()) << "modifier " << m;
    }
}

// Two combinations held at once: each press sends its own command once, in
// the order pressed; keys pressed meanwhile that are no combination send nothing.
TEST_F(ViewWindowHook, CombinationsHeldTogether) {
    Install();
    farimg_test::KeyDown(VK_CONTROL);
    farimg_test::KeyDown('C');
    farimg_test::KeyDown('S');
    farimg_test::KeyDown(VK_RIGHT);
    farimg_test::KeyUp(VK_RIGHT);
    farimg_test::KeyUp('S');
    farimg_test::KeyUp('C');
    farimg_test::KeyDown('R');
    farimg_test::KeyDown(VK_LEFT);
    farimg_test::KeyUp(VK_LEFT);
    farimg_test::KeyUp('R');
    farimg_test::KeyUp(VK_CONTROL);
    Sync();
    EXPECT_EQ(Commands({631, 286, 596}), commands_.Commands());
}

// Shift pressed while Ctrl+C is held changes nothing for that press; the next
// press of C with both held sends the Shift command.
TEST_F(ViewWindowHook, ShiftCountsAtThePress) {
    Install();
    farimg_test::KeyDown(VK_CONTROL);
    farimg_test::KeyDown('C');
    farimg_test::KeyDown(VK_SHIFT);
    farimg_test::KeyUp('C');
    farimg_test::KeyDown('C');
    farimg_test::KeyUp('C');
    farimg_test::KeyUp(VK_SHIFT);
    farimg_test::KeyUp(VK_CONTROL);
    Sync();
    EXPECT_EQ(Commands({631, 879}), commands_.Commands());
}

// Ctrl held down while the thread's queue runs empty, S pressed after: Ctrl+S
// sends its command, as when both arrive together.
//
// Wine 8 under Xvfb: once the thread's queue has run empty, GetKeyState reports
// a modifier pressed through SendInput, and not yet released, as up again (the
// thread's key state is brought back in line with the desktop's, which does not
// keep injected keys); Wine 10 keeps it down. A host's user holds a real key,
// which the desktop keeps.
TEST_F(ViewWindowHook, ModifierHeldAcrossAnEmptyQueueCounts) {
    Install();
    farimg_test::KeyDown(VK_CONTROL);
    Sync();
    Clear();
    farimg_test::KeyDown('S');
    farimg_test::KeyUp('S');
    Sync();
    farimg_test::KeyUp(VK_CONTROL);
    Sync();
    {
        farimg_test::KnownPlatformFault fault(farimg_test::WineBefore(10),
                                              "a modifier injected and held while the queue runs empty");
        EXPECT_EQ(Commands({286}), commands_.Commands()) << farimg_test::Describe(commands_.Commands());
    }
    EXPECT_EQ(2u, view_.KeysOf('S').size()) << farimg_test::Describe(view_.Keys());
}

// A peek that leaves the event queued (HC_NOREMOVE) sends nothing; the command
// is sent once, when the event is taken.
//
// Wine 8 under Xvfb forgets an injected Ctrl once this thread's queue has run
// empty (ModifierHeldAcrossAnEmptyQueueCounts above): so Ctrl and S are queued
// together and Ctrl's press is taken from the queue just before the peek, with
// no wait between.
TEST_F(ViewWindowHook, PeekWithoutRemovingSendsNothing) {
    Install();
    farimg_test::KeyDown(VK_CONTROL);
    farimg_test::KeyDown('S');
    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    ASSERT_EQ(static_cast<WPARAM>(VK_CONTROL), msg.wParam);
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(static_cast<WPARAM>('S'), msg.wParam);
    EXPECT_TRUE(commands_.Commands().empty()) << farimg_test::Describe(commands_.Commands());
    farimg_test::KeyUp('S');
    farimg_test::KeyUp(VK_CONTROL);
    Sync();
    EXPECT_EQ(Commands({286}), commands_.Commands());
}

// The commands go to the window of the latest installation; a second
// installation replaces the first hook, and one removal leaves none.
TEST_F(ViewWindowHook, InstallRemoveAndReplace) {
    RecordingWindow second("second commands", false);
    ASSERT_EQ(1, FARIMG(installeHookClavierViewWindow)(commands_.Handle()));
    ASSERT_EQ(1, FARIMG(installeHookClavierViewWindow)(second.Handle()));
    farimg_test::Type({VK_CONTROL}, 'R');
    Sync();
    EXPECT_TRUE(commands_.Commands().empty());
    EXPECT_EQ(Commands({596}), second.Commands());

    EXPECT_NE(FALSE, FARIMG(desinstalleHookClavierViewWindow)());
    second.Clear();
    farimg_test::Type({VK_CONTROL}, 'R');
    Sync();
    EXPECT_TRUE(second.Commands().empty()) << "the first hook is still installed";
    EXPECT_EQ(FALSE, FARIMG(desinstalleHookClavierViewWindow)()) << "nothing is installed";
    EXPECT_EQ(2u, view_.KeysOf('R').size() / 2);
}

}  // namespace
