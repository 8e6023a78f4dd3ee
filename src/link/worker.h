// One-shot worker threads: every long dialogue with the station runs on one,
// so that the user-interface thread never waits on the serial line.
#pragma once

#include <functional>

namespace qlx
{

// Runs `work` on a new detached thread after `delayMs` (0: at once). Returns
// at once: true when the thread was started, false when it could not be (then
// nothing runs). Whatever `work` refers to must outlive it: the window waits
// for its workers (WorkersWaitIdle) before what they use goes away. An
// exception thrown by `work` is logged and ends that worker only. Any thread.
bool StartWorker(std::function<void()> work, int delayMs = 0);

// Number of workers of this process that have been started and not yet
// finished. Any thread.
int WorkersRunning();

// Waits until no worker of this process runs, at most `timeoutMs`. Returns
// true when none runs. The window calls this after closing its link, before
// its pages go away.
bool WorkersWaitIdle(int timeoutMs);

} // namespace qlx
