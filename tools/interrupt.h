// Ctrl+C, Ctrl+Break and the closing of the console end farimg with status 130,
// as a shell expects of a program that a signal ended, once what it started is
// put back: the cleanups registered below run first (the registry's settings as
// they were), then one "farimg: interrupted" line.
//
// By default the process ends at once, from the thread the system runs the
// handler in. A command that must not be ended halfway (a frame file being
// written, a repaired copy of a clip the library holds open) defers the end to
// points of its own choice, between two files or two frames.
#pragma once

namespace host {

constexpr int kExitInterrupted = 130;

// Installs the console handler; main() calls it once.
void CatchInterrupts();

// True once an interrupt came.
bool Interrupted();

// At a point where the command may end: after an interrupt, runs the cleanups,
// says so and ends the process with status 130; else returns.
void StopIfInterrupted();

// While one lives an interrupt only sets the flag; the command ends at its
// next StopIfInterrupted, at the latest when the last of these goes.
class DeferInterrupts {
public:
    DeferInterrupts();
    ~DeferInterrupts();
    DeferInterrupts(const DeferInterrupts&) = delete;
    DeferInterrupts& operator=(const DeferInterrupts&) = delete;
};

// A cleanup run when an interrupt ends farimg, latest registered first, while
// the object lives.
class InterruptCleanup {
public:
    InterruptCleanup(void (*run)(void* context), void* context);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    void (*run_)(void*);
    void* context_;
};

}  // namespace host
