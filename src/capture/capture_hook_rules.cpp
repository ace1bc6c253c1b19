#include "capture/capture_hook_rules.h"

namespace farimg {

HotKey HotKeyForTrigger(std::int32_t triggerCode) {
    HotKey key;
    if (triggerCode == 0) {
        key.kind = HotKeyKind::PrintScreen;
        key.virtualKey = kVkSnapshot;
    } else if (triggerCode >= 1 && triggerCode <= 36) {
        constexpr HotKeyModifier kGroups[] = {HotKeyModifier::None, HotKeyModifier::Ctrl,
                                              HotKeyModifier::Shift};
        key.kind = HotKeyKind::FunctionKey;
        key.virtualKey = kVkF1 + static_cast<unsigned>((triggerCode - 1) % 12);
        key.modifier = kGroups[(triggerCode - 1) / 12];
    }
    return key;
}

// Print Screen's press is often not delivered to keyboard hooks at all: its
// release is the one event each keystroke is sure to bring. A function key held
// down captures once, and the application in front never sees half of the hot
// key.
HotKeyAction HotKeyActionFor(const HotKey& hotKey, unsigned virtualKey, std::uint32_t flags,
                             bool modifierHeld) {
    if (hotKey.kind == HotKeyKind::None || virtualKey != hotKey.virtualKey) return HotKeyAction::PassOn;
    if (hotKey.kind == HotKeyKind::PrintScreen)
        return (flags & kKeyReleased) ? HotKeyAction::Capture : HotKeyAction::Discard;
    if (hotKey.modifier != HotKeyModifier::None && !modifierHeld) return HotKeyAction::PassOn;
    return (flags & (kKeyReleased | kKeyWasDown)) ? HotKeyAction::Discard : HotKeyAction::Capture;
}

}  // namespace farimg
