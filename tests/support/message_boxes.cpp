/*
 * Watches the calling thread through a CBT hook and answers the dialogs it shows. An activation
 * puts the window on a pending list and starts a timer; when that fires, Record reads the box,
 * rebuilds its MB_ flags and posts a button press. Neither callback is handed an object, so both
 * find the recorder through the thread-local t_current. Recorders must therefore be destroyed on
 * their own thread, in the reverse order of their making.
 */
#include "support/message_boxes.h"

#include "box_reading.h"

namespace farimg_test {
namespace {

// One recorder per thread at a time; nested recorders restore the outer one.
thread_local MessageBoxRecorder* t_current = nullptr;

UINT IconStyle(HICON icon) {
    if (!icon) return 0;
    if (icon == LoadIconA(nullptr, IDI_HAND)) return MB_ICONHAND;
    if (icon == LoadIconA(nullptr, IDI_QUESTION)) return MB_ICONQUESTION;
    if (icon == LoadIconA(nullptr, IDI_EXCLAMATION)) return MB_ICONEXCLAMATION;
    if (icon == LoadIconA(nullptr, IDI_ASTERISK)) return MB_ICONASTERISK;
    return MB_USERICON;
}

// `b` is indexed by button id. The sets overlap in Retry and Cancel, so a pair is tested only
// after the larger set that could contain it; OK alone is what remains.
UINT ButtonStyle(const bool* b) {
    if (b[IDABORT] && b[IDRETRY] && b[IDIGNORE]) return MB_ABORTRETRYIGNORE;
    if (b[IDYES] && b[IDNO]) return b[IDCANCEL] ? MB_YESNOCANCEL : MB_YESNO;
    if (b[IDRETRY] && b[IDCANCEL]) return MB_RETRYCANCEL;
    if (b[IDOK] && b[IDCANCEL]) return MB_OKCANCEL;
    return MB_OK;
}

// Button ids of each MB_ button style, in the order they stand on the box.
UINT DefaultButtonStyle(UINT buttons, int defaultId) {
    // The row is the MB_ button value itself, from MB_OK (0) to MB_RETRYCANCEL (5). The column
    // shifted by 8 is the MB_DEFBUTTON flag: No on a Yes/No/Cancel box is column 1, giving 0x100,
    // MB_DEFBUTTON2.
    static const int kOrder[][3] = {
        {IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
    };
    if (buttons >= sizeof kOrder / sizeof kOrder[0]) return 0;
    for (int i = 0; i < 3; ++i)
        if (kOrder[buttons][i] == defaultId) return static_cast<UINT>(i) << 8;
    return 0;
}

}  // namespace

MessageBoxRecorder::MessageBoxRecorder(int answer) : answer_(answer) {
    previous_ = t_current;
    t_current = this;
    hook_ = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
}

MessageBoxRecorder::~MessageBoxRecorder() {
    if (hook_) UnhookWindowsHookEx(hook_);
    t_current = previous_;
}

LRESULT CALLBACK MessageBoxRecorder::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxRecorder* self = t_current;
    if (code == HCBT_ACTIVATE && self) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // Read the box once it is fully set up: from a timer that its own modal
        // loop dispatches, not from inside its activation.
        if (box_reading::IsDialog(window) && window != self->ignored_) {
            self->pending_.push_back(window);
            SetTimer(nullptr, 0, 1, TimerProc);
        }
    }
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wParam, lParam);
}

void CALLBACK MessageBoxRecorder::TimerProc(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer repeats until it is killed, and each activation starts its own.
    KillTimer(nullptr, timer);
    MessageBoxRecorder* self = t_current;
    // A timer can fire after its recorder is gone; t_current is then null or the outer recorder.
    if (!self) return;
    std::vector<HWND> pending;
    pending.swap(self->pending_);
    for (HWND box : pending)
        if (IsWindow(box)) self->Record(box);
}

void MessageBoxRecorder::Record(HWND box) {
    box_reading::DialogContents contents = box_reading::ReadDialog(box);
    UINT buttons = ButtonStyle(contents.buttons);
    boxes_.push_back({contents.title, contents.text,
                      IconStyle(contents.icon) | buttons | DefaultButtonStyle(buttons, contents.defaultButton),
                      GetWindow(box, GW_OWNER)});

    // The range check comes first because the answer is used as an index. With IDYES on a box that
    // has only OK, the default button is pressed.
    int press = answer_ >= IDOK && answer_ <= IDNO && contents.buttons[answer_] ? answer_ : contents.defaultButton;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
}

}  // namespace farimg_test
