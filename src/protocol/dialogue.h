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
// Every dialogue belongs to one connection of the station (connection.h): a
// read-back to the one current when it begins, a write-down to the one its
// record was read in. Each line goes out only while that connection lasts;
// a line refused because the station restarted (or the port was closed and
// opened) ends the dialogue as if the station had restarted, and every
// notification it posts carries its connection.
//
// A front end that must let go of the link mid-dialogue (the window closing)
// asks the running dialogue to stop: it ends at the next step boundary, never
// inside a line, logs where it stopped and posts WM_DLG_FAILED with
// kCauseStopped. The request holds for every dialogue of that link until it
// is cleared.
#pragma once

#include "protocol/notify.h"
#include "protocol/station_io.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qlx
{

class CStationLink;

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

// Holds the line's dialogue lock for its lifetime and posts WM_DLG_STARTED on
// entry and WM_DLG_ENDED on exit. Made and destroyed on the dialogue's thread.
class DialogueGuard : private IStationIo
{
public:
    // `belongsTo`: the connection the dialogue's values belong to (a
    // write-down's record; 0, values read in no connection, never go out);
    // without it, the one current once the dialogue holds the line.
    DialogueGuard(IStationIo& io, EDialogue kind, std::optional<uint32_t> belongsTo = {});
    ~DialogueGuard() override;
    DialogueGuard(const DialogueGuard&) = delete;
    DialogueGuard& operator=(const DialogueGuard&) = delete;

    // The connection the dialogue belongs to.
    uint32_t Connection() const { return m_connection; }
    // The line, whose notifications carry this dialogue's connection: every
    // notification of the dialogue goes through it.
    IStationIo& Io() { return *this; }

    // Sends this dialogue's next line in its connection. False when it could
    // not go: the dialogue has failed at that step (a restart or another
    // connection, a closed or lost port) and must end. A script import's
    // lines are the operator's own and not bound to a connection: they go to
    // whatever station is on the line, as each pair is judged on its own.
    bool SendLine(const char* line);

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

private:
    // IStationIo: the line, with this dialogue's connection on every post.
    SLinkState State() const override { return m_io.State(); }
    bool LineOpen() const override { return m_io.LineOpen(); }
    unsigned Losses() const override { return m_io.Losses(); }
    SLinkTimings Timings() const override { return m_io.Timings(); }
    bool StopRequested() const override { return m_io.StopRequested(); }
    void BeginDialogue() override {}
    void EndDialogue() override {}
    ESendResult Send(const char* line, uint32_t connection) override
    {
        return m_io.Send(line, connection);
    }
    int Take(char* dest, int capacity, const SAnswerTest& complete) override
    {
        return m_io.Take(dest, capacity, complete);
    }
    bool AwaitBanner(uint32_t banners, int ms) override { return m_io.AwaitBanner(banners, ms); }
    void Pause(int ms) override { m_io.Pause(ms); }
    void Post(SNotification note) override;

    IStationIo& m_io;
    EDialogue m_kind;
    uint32_t m_connection = 0;
    int m_step = 0;
    int m_steps = 0;
    std::string m_what;
    EStepCause m_cause = kCauseNone; // logged when the dialogue ends
    unsigned m_lostAtStart = 0;
    int m_sent = 0; // lines this dialogue sent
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
