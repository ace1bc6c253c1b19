// The hook slot behind the library's three hook removers: a removed slot never
// hands its stale handle to the system, which may have given that value to
// another owner's hook since.
#include <gtest/gtest.h>
#include <windows.h>

#include "frame/hook_slot.h"

namespace {

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HHOOK ThreadHook() { return SetWindowsHookExA(WH_GETMESSAGE, PassOn, nullptr, GetCurrentThreadId()); }

TEST(HookSlot, InstallThenRemoveOnceThenFail) {
    farimg::HookSlot slot;
    ASSERT_TRUE(farimg::ReplaceHook(&slot, WH_GETMESSAGE, PassOn, GetCurrentThreadId()));
    EXPECT_TRUE(slot.live);
    EXPECT_NE(FALSE, farimg::RemoveHook(&slot));
    EXPECT_FALSE(slot.live);
    SetLastError(0);
    EXPECT_EQ(FALSE, farimg::RemoveHook(&slot)) << "the hook is already removed";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE), GetLastError());
}

TEST(HookSlot, NothingInstalledFails) {
    farimg::HookSlot slot;
    SetLastError(0);
    EXPECT_EQ(FALSE, farimg::RemoveHook(&slot));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE), GetLastError());
}

// The system reuses hook handles: a removed slot whose stored value now names
// someone else's live hook (here the test's own, `others`).
farimg::HookSlot RemovedSlotNaming(HHOOK others) {
    farimg::HookSlot slot;
    EXPECT_TRUE(farimg::ReplaceHook(&slot, WH_GETMESSAGE, PassOn, GetCurrentThreadId()));
    EXPECT_NE(FALSE, farimg::RemoveHook(&slot));
    slot.handle = others;  // the value the system handed out again
    return slot;
}

TEST(HookSlot, StaleHandleOfAnotherHookIsNeverUnhooked) {
    HHOOK others = ThreadHook();
    ASSERT_NE(nullptr, others);
    farimg::HookSlot slot = RemovedSlotNaming(others);

    EXPECT_EQ(FALSE, farimg::RemoveHook(&slot));
    EXPECT_NE(FALSE, UnhookWindowsHookEx(others)) << "the other owner's hook was unhooked by the slot";
}

// Replacing after a removal installs anew and leaves the stale value's hook alone.
TEST(HookSlot, ReplaceAfterRemovalKeepsTheOtherHook) {
    HHOOK others = ThreadHook();
    ASSERT_NE(nullptr, others);
    farimg::HookSlot slot = RemovedSlotNaming(others);

    ASSERT_TRUE(farimg::ReplaceHook(&slot, WH_GETMESSAGE, PassOn, GetCurrentThreadId()));
    EXPECT_NE(others, slot.handle);
    EXPECT_NE(FALSE, farimg::RemoveHook(&slot));
    EXPECT_NE(FALSE, UnhookWindowsHookEx(others)) << "the other owner's hook was unhooked by the slot";
}

}  // namespace
