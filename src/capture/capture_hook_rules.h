// The capture hot key as a decision over one keyboard event: which key the
// "declenchement" trigger code names, and what the hook does with an event.
// No system call here, so the rules also build natively.
#pragma once

#include <cstdint>

namespace farimg {

// Virtual keys the trigger codes name (the values of windows.h).
constexpr unsigned kVkSnapshot = 44;  // VK_SNAPSHOT, Print Screen
constexpr unsigned kVkF1 = 112;       // VK_F1; F1 to F12 are 112 to 123

// Key-stroke flags of a keyboard hook event (its lParam).
constexpr std::uint32_t kKeyWasDown = 1u << 30;   // previous key state: an auto-repeat
constexpr std::uint32_t kKeyReleased = 1u << 31;  // transition state: a release

// What a trigger code means.
enum class HotKeyKind { None, PrintScreen, FunctionKey };
enum class HotKeyModifier { None, Ctrl, Shift };

struct HotKey {
    HotKeyKind kind = HotKeyKind::None;
    unsigned virtualKey = 0;  // VK_SNAPSHOT, or VK_F1 .. VK_F12
    HotKeyModifier modifier = HotKeyModifier::None;
};

// 0: Print Screen; 1 to 12: F1 to F12; 13 to 24: Ctrl with F1 to F12; 25 to 36:
// Shift with F1 to F12. Any other code names no key.
HotKey HotKeyForTrigger(std::int32_t triggerCode);

enum class HotKeyAction {
    PassOn,   // not the hot key's event: the next hook and the window see it
    Discard,  // the hot key's own event that does not capture (press of Print
              // Screen, repeat or release of a function key): swallowed
    Capture,  // post the capture command and swallow the event
};

// The action for one event of `virtualKey` with key-stroke `flags`, the hot key's
// modifier down or not (`modifierHeld`). Print Screen captures on its release; a
// function key once on its press, its repeats and release swallowed while the
// modifier is held. Every other key passes on.
HotKeyAction HotKeyActionFor(const HotKey& hotKey, unsigned virtualKey, std::uint32_t flags,
                             bool modifierHeld);

}  // namespace farimg
