// The capture hot key's rules without a keyboard: every trigger code the host can
// write, and what the hook does with each kind of event. The capture suite
// presses real keys for a sample of codes; here every code and every event kind
// is covered, which no key injection can do quickly.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "capture/capture_hook_rules.h"

namespace {

using farimg::HotKey;
using farimg::HotKeyAction;
using farimg::HotKeyForTrigger;
using farimg::HotKeyKind;
using farimg::HotKeyModifier;

constexpr unsigned kVkF1 = 112;
constexpr unsigned kVkF12 = 123;
constexpr unsigned kVkSnapshot = 44;
constexpr std::uint32_t kPress = 0;
constexpr std::uint32_t kRepeat = 1u << 30;
constexpr std::uint32_t kRelease = (1u << 31) | (1u << 30);

TEST(HotKeyForTrigger, EveryCodeNamesItsKey) {
    HotKey printScreen = HotKeyForTrigger(0);
    EXPECT_EQ(HotKeyKind::PrintScreen, printScreen.kind);
    EXPECT_EQ(kVkSnapshot, printScreen.virtualKey);
    EXPECT_EQ(HotKeyModifier::None, printScreen.modifier);

    struct Group {
        std::int32_t first;  // the code of F1 in the group
        HotKeyModifier modifier;
    } const groups[] = {{1, HotKeyModifier::None}, {13, HotKeyModifier::Ctrl}, {25, HotKeyModifier::Shift}};
    for (const Group& g : groups) {
        for (unsigned n = 0; n < 12; ++n) {
            std::int32_t code = g.first + static_cast<std::int32_t>(n);
            HotKey key = HotKeyForTrigger(code);
            EXPECT_EQ(HotKeyKind::FunctionKey, key.kind) << "code " << code;
            EXPECT_EQ(kVkF1 + n, key.virtualKey) << "code " << code;
            EXPECT_EQ(g.modifier, key.modifier) << "code " << code;
        }
    }
}

TEST(HotKeyForTrigger, OtherCodesNameNoKey) {
    for (std::int32_t code : {-1, 37, 38, 100, INT_MIN, INT_MAX}) {
        HotKey key = HotKeyForTrigger(code);
        EXPECT_EQ(HotKeyKind::None, key.kind) << "code " << code;
        EXPECT_EQ(0u, key.virtualKey) << "code " << code;
    }
}

struct EventCase {
    std::int32_t code;
    unsigned virtualKey;
    std::uint32_t flags;
    bool modifierHeld;
    HotKeyAction expected;
};

// One row per kind of event a hot key meets.
const EventCase kEventCases[] = {
    // Print Screen: its release captures, its press is swallowed.
    {0, kVkSnapshot, kRelease, false, HotKeyAction::Capture},
    {0, kVkSnapshot, kPress, false, HotKeyAction::Discard},
    {0, kVkF1, kPress, false, HotKeyAction::PassOn},
    // A plain function key: the press captures once, its repeats and release are
    // swallowed; a modifier held does not matter.
    {5, kVkF1 + 4, kPress, false, HotKeyAction::Capture},
    {5, kVkF1 + 4, kPress, true, HotKeyAction::Capture},
    {5, kVkF1 + 4, kRepeat, false, HotKeyAction::Discard},
    {5, kVkF1 + 4, kRelease, false, HotKeyAction::Discard},
    {5, kVkF1 + 5, kPress, false, HotKeyAction::PassOn},
    {5, kVkSnapshot, kRelease, false, HotKeyAction::PassOn},
    // With a modifier: only while it is held.
    {17, kVkF1 + 4, kPress, true, HotKeyAction::Capture},
    {17, kVkF1 + 4, kPress, false, HotKeyAction::PassOn},
    {17, kVkF1 + 4, kRepeat, true, HotKeyAction::Discard},
    {17, kVkF1 + 4, kRelease, false, HotKeyAction::PassOn},
    {36, kVkF12, kPress, true, HotKeyAction::Capture},
    {36, kVkF12, kRelease, true, HotKeyAction::Discard},
    // No hot key: everything passes.
    {37, kVkF1, kPress, true, HotKeyAction::PassOn},
    {-1, kVkSnapshot, kRelease, false, HotKeyAction::PassOn},
};

TEST(HotKeyActionFor, EachKindOfEvent) {
    for (const EventCase& c : kEventCases) {
        HotKeyAction got = farimg::HotKeyActionFor(HotKeyForTrigger(c.code), c.virtualKey, c.flags, c.modifierHeld);
        EXPECT_EQ(c.expected, got) << "code " << c.code << ", key " << c.virtualKey << ", flags 0x" << std::hex
                                   << c.flags << ", modifier " << (c.modifierHeld ? "held" : "up");
    }
}

}  // namespace
