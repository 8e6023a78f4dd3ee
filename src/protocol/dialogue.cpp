// One dialogue with the station at a time.
//
// The station answers whatever line it received last, and a take hands out
// everything received since the previous take, whoever sent the line: two
// dialogues on the link at once would steal each other's replies. The lock
// turns a second dialogue into a queue instead of refusing it, so that a login
// confirmation, the Set button and the import page can never lose their work.
#include "protocol/dialogue.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/dialogue_words.h"
#include "protocol/station_link.h"
#include "protocol/station_link_inner.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qlx
{
namespace
{

void PostKind(CStationLink& link, int code, EDialogue kind)
{
    SNotification note;
    note.code = code;
    note.flag = kind;
    NotifyPost(link, std::move(note));
}

} // namespace

DialogueGuard::DialogueGuard(CStationLink& link, EDialogue kind) : m_link(link), m_kind(kind)
{
    detail::SStationLinkState& s = m_link.Inner();
    s.dialogueMutex.lock();
    s.dialogueRunning.store(true);
    m_lostAtStart = s.losses.load();
    PostKind(m_link, WM_DLG_STARTED, m_kind);
}

DialogueGuard::~DialogueGuard()
{
    // The day's log keeps every dialogue's outcome, whichever front end or
    // tab started it: where it stopped, why, and whether the station may be
    // partly written. Written last, after the lines that say what was sent,
    // read and why a step failed.
    if (m_cause != kCauseNone) {
        const std::string words = FailureWords(m_kind, m_step, m_steps, m_what, m_cause);
        LogPrint(kLogWarning, "%s", words.c_str());
    }
    // Posted while the lock is still held, so that the pages never see the
    // next dialogue start before this one has ended.
    SNotification note;
    note.code = WM_DLG_ENDED;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    NotifyPost(m_link, std::move(note));
    detail::SStationLinkState& s = m_link.Inner();
    s.dialogueRunning.store(false);
    s.dialogueMutex.unlock();
}

bool DialogueGuard::Progress(int step, int steps, const char* what)
{
    if (DialogueStopRequested(m_link)) {
        // The line before this one has been answered (or given up on): the
        // station never holds half a command, but the lines after it were
        // never sent.
        Fail(kCauseStopped);
        return false;
    }
    m_step = step;
    m_steps = steps < step ? step : steps;
    m_what = what != nullptr ? what : "";
    SNotification note;
    note.code = WM_DLG_PROGRESS;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    note.text = m_what;
    NotifyPost(m_link, std::move(note));
    return true;
}

void DialogueGuard::Fail(EStepCause cause)
{
    m_cause = cause;
    SNotification note;
    note.code = WM_DLG_FAILED;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    note.cause = cause;
    note.text = m_what;
    NotifyPost(m_link, std::move(note));
}

void DialogueGuard::Succeeded()
{
    const std::string words = SuccessWords(m_kind, m_steps);
    LogPrint(kLogInfo, "%s", words.c_str());
}

EStepCause DialogueGuard::ReadFailureCause() const
{
    if (!SerialIsOpen(m_link.Channel()) || m_link.Inner().losses.load() != m_lostAtStart)
        return kCausePortLost;
    return kCauseNoAnswer;
}

void DialogueRequestStop(CStationLink& link)
{
    link.Inner().stopRequested.store(true);
}

void DialogueClearStop(CStationLink& link)
{
    link.Inner().stopRequested.store(false);
}

bool DialogueStopRequested(const CStationLink& link)
{
    return link.Inner().stopRequested.load();
}

bool DialogueRunning(const CStationLink& link)
{
    return link.Inner().dialogueRunning.load();
}

} // namespace qlx
