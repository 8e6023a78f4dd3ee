// One-shot worker threads: every long dialogue with the station runs on one,
// so that the user-interface thread never waits on the serial line.
#pragma once

namespace qlx {

// The order handed to a worker.
struct SWorkerCall {
    int delayMs = 0;               // sleep before running; 0 = none
    int (*func)(void* arg) = nullptr; // what to run; result ignored; none = nothing
    void* arg = nullptr;           // passed to func unchanged
};

// Starts `func(arg)` on a new detached thread after `delayMs`. Returns at once.
// When the thread cannot be started nothing runs (and false is returned).
bool StartWorker(int (*func)(void* arg), void* arg, int delayMs);

// Number of workers that have been started and not yet finished.
int WorkersRunning();

// Waits until no worker runs, at most `timeoutMs`. Returns true when none runs.
// The window calls this after closing the link, before its pages go away.
bool WorkersWaitIdle(int timeoutMs);

} // namespace qlx
