#include "interrupt.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace host {
namespace {

struct Cleanup {
    void (*run)(void*);
    void* context;
};

// The handler runs on a thread of its own: the flag, the cleanups and the
// count of deferring scopes are shared with the command's thread under this lock.
CRITICAL_SECTION Lock;
volatile LONG InterruptSeen = 0;
int Deferring = 0;
std::vector<Cleanup> Cleanups;
bool Ending = false;
HANDLE Ended = nullptr;  // set once the cleanups have run

// Runs the cleanups, says so and ends the process; under the lock. The line
// goes straight to the standard error handle: the run-time's stream may be
// held by the thread the handler interrupted.
[[noreturn]] void EndInterrupted() {
    if (!Ending) {
        Ending = true;
        for (auto c = Cleanups.rbegin(); c != Cleanups.rend(); ++c) c->run(c->context);
        Cleanups.clear();
        static const char kLine[] = "farimg: interrupted\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
        if (Ended) SetEvent(Ended);
    }
    ExitProcess(kExitInterrupted);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    EnterCriticalSection(&Lock);
    InterlockedExchange(&InterruptSeen, 1);
    if (Deferring == 0) EndInterrupted();
    LeaveCriticalSection(&Lock);
    // The system ends the process when the handler of a closing console
    // returns: the command's thread gets the time to reach its next stop.
    if (event == CTRL_CLOSE_EVENT) WaitForSingleObject(Ended, 5000);
    return TRUE;
}

}  // namespace

void CatchInterrupts() {
    InitializeCriticalSection(&Lock);
    Ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() { return InterruptSeen != 0; }

void StopIfInterrupted() {
    if (!Interrupted()) return;
    // What the command printed goes out before the process ends.
    std::fflush(stdout);
    std::fflush(stderr);
    EnterCriticalSection(&Lock);
    EndInterrupted();
}

DeferInterrupts::DeferInterrupts() {
    EnterCriticalSection(&Lock);
    ++Deferring;
    LeaveCriticalSection(&Lock);
}

DeferInterrupts::~DeferInterrupts() {
    EnterCriticalSection(&Lock);
    --Deferring;
    LeaveCriticalSection(&Lock);
    StopIfInterrupted();
}

InterruptCleanup::InterruptCleanup(void (*run)(void*), void* context) : run_(run), context_(context) {
    EnterCriticalSection(&Lock);
    Cleanups.push_back({run, context});
    LeaveCriticalSection(&Lock);
}

InterruptCleanup::~InterruptCleanup() {
    EnterCriticalSection(&Lock);
    for (auto c = Cleanups.begin(); c != Cleanups.end(); ++c)
        if (c->run == run_ && c->context == context_) {
            Cleanups.erase(c);
            break;
        }
    LeaveCriticalSection(&Lock);
}

}  // namespace host
