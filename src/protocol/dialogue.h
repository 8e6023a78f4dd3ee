// One dialogue with the station at a time.
//
// The read-back, the write-down and the script import share the serial link
// and its reply buffer. Each holds the process-wide dialogue lock for its
// whole run; one started while another runs waits for it and then runs. While
// it runs it tells the pages (WM_DLG_STARTED, WM_DLG_PROGRESS, WM_DLG_ENDED)
// so that they can disable Set and Import and show progress.
//
// Every call of a dialogue posts exactly one WM_DLG_STARTED and one
// WM_DLG_ENDED, also when it sends nothing (no banner seen yet, a script that
// cannot be opened or is empty), and all its other notifications fall between
// the two: the pages never see a result of one dialogue inside another's run.
// WM_DLG_PROGRESS comes before each line sent; `steps` is the number of lines
// the dialogue will send (for the read-back and the write-down from the gates
// at its start, for the script import from the script, read whole before the
// first line goes, also through a pipe) and is never below `step`.
#pragma once

#include "protocol/notify.h"

namespace qlx {

// Holds the dialogue lock for its lifetime and posts WM_DLG_STARTED on entry
// and WM_DLG_ENDED on exit.
class DialogueGuard {
public:
    explicit DialogueGuard(EDialogue kind);
    ~DialogueGuard();
    DialogueGuard(const DialogueGuard&) = delete;
    DialogueGuard& operator=(const DialogueGuard&) = delete;

    // Posts WM_DLG_PROGRESS: about to send line `step` (1-based) of `steps`.
    void Progress(int step, int steps);

private:
    EDialogue m_kind;
};

// True while a dialogue holds the lock (for front ends that want to know).
bool DialogueRunning();

} // namespace qlx
