// One dialogue with the station at a time.
//
// The read-back, the write-down and the script import share a station link
// and its reply buffer. Each holds the link's dialogue lock for its whole run;
// one started on the same link while another runs waits for it and then runs.
// Dialogues on two links run side by side. While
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
//
// A dialogue that ends early posts one WM_DLG_FAILED before its result: the
// step it was at, the setting's member name and the cause, so that every
// front end can say where it stopped and why (protocol/dialogue_words.h).
//
// A front end that must let go of the link mid-dialogue (the window closing)
// asks the running dialogue to stop: it ends at the next step boundary, never
// inside a line, logs where it stopped and posts WM_DLG_FAILED with
// kCauseStopped. The request holds for every dialogue of that link until it
// is cleared.
#pragma once

#include "protocol/notify.h"

#include <string>

namespace qlx
{

// Why a dialogue ended before its last step.
enum EStepCause : int {
    kCauseNone = 0,
    kCauseNoAnswer = 1,         // no reply within the take's wait
    kCauseUnexpectedAnswer = 2, // a reply without the words the step checks for
    kCauseNotLoggedIn = 3,      // no start-up banner and login seen: nothing sent
    kCausePortLost = 4,         // the port went away or was closed
    kCauseStopped = 5,          // stopped on request at a step boundary
    kCauseRestarted = 6,        // the station restarted (a new banner): it dropped the dialogue
};

// Holds the link's dialogue lock for its lifetime and posts WM_DLG_STARTED on
// entry and WM_DLG_ENDED on exit. Made and destroyed on the dialogue's thread.
class DialogueGuard
{
public:
    DialogueGuard(CStationLink& link, EDialogue kind);
    ~DialogueGuard();
    DialogueGuard(const DialogueGuard&) = delete;
    DialogueGuard& operator=(const DialogueGuard&) = delete;

    // About to send line `step` (1-based) of `steps`; `what` names it (the
    // setting's member name, or the script command). Returns false, without
    // posting progress, when a stop was requested: the dialogue must then end
    // without sending (the stop has been logged and reported).
    bool Progress(int step, int steps, const char* what = "");

    // Posts WM_DLG_FAILED for the step last announced by Progress (step 0
    // before any) with `cause`; where and why it failed is logged as a
    // warning when the dialogue ends.
    void Fail(EStepCause cause);

    // Logs that the dialogue ended with every step done (the read-back and
    // the write-down; the import logs its own summary).
    void Succeeded();

    // The cause of a failed take: the port was lost or closed since this
    // dialogue began, or the station simply did not answer.
    EStepCause ReadFailureCause() const;

    CStationLink& Link() const { return m_link; }

private:
    CStationLink& m_link;
    EDialogue m_kind;
    int m_step = 0;
    int m_steps = 0;
    std::string m_what;
    EStepCause m_cause = kCauseNone; // logged when the dialogue ends
    unsigned m_lostAtStart = 0;
};

// True while a dialogue holds the link's lock (for front ends that want to
// know). Any thread.
bool DialogueRunning(const CStationLink& link);

// Asks every dialogue of the link, running or queued, to stop at its next
// step boundary; cleared by DialogueClearStop. Any thread; the request alone
// is a lock-free store, safe in a signal handler.
void DialogueRequestStop(CStationLink& link);
void DialogueClearStop(CStationLink& link);
bool DialogueStopRequested(const CStationLink& link);

} // namespace qlx
