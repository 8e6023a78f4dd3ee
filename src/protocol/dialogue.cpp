// One dialogue with the station at a time.
//
// The station answers whatever line it received last, and a take hands out
// everything received since the previous take, whoever sent the line: two
// dialogues on the link at once would steal each other's replies. The lock
// turns a second dialogue into a queue instead of refusing it, so that a login
// confirmation, the Set button and the import page can never lose their work.
#include "protocol/dialogue.h"

#include "diag/log.h"
#include "protocol/dialogue_words.h"
#include "protocol/settings_steps.h"
#include "protocol/station_link.h"
#include "protocol/station_link_inner.h"

#include <atomic>
#include <utility>

namespace qlx
{

DialogueGuard::DialogueGuard(IStationIo& io, EDialogue kind, std::optional<uint32_t> belongsTo)
    : m_io(io), m_kind(kind)
{
    m_io.BeginDialogue();
    // A dialogue queued behind another belongs to the connection current
    // when its turn comes, not when it was asked for.
    m_connection = belongsTo ? *belongsTo : m_io.State().connection;
    m_lostAtStart = m_io.Losses();
    SNotification note;
    note.code = WM_DLG_STARTED;
    note.flag = m_kind;
    Post(std::move(note));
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
    // A dialogue that gave up on an answer leaves the line only once it is
    // quiet: the answer may still come, late, and must not be taken by the
    // next dialogue's first line as its own.
    if (m_cause == kCauseNoAnswer || m_cause == kCauseUnexpectedAnswer)
        detail::AwaitQuietLine(m_io);
    // Posted while the lock is still held, so that the pages never see the
    // next dialogue start before this one has ended.
    SNotification note;
    note.code = WM_DLG_ENDED;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    Post(std::move(note));
    m_io.EndDialogue();
}

void DialogueGuard::Post(SNotification note)
{
    if (note.connection == 0)
        note.connection = m_connection;
    m_io.Post(std::move(note));
}

bool DialogueGuard::Progress(int step, int steps, const char* what)
{
    if (m_io.StopRequested()) {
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
    Post(std::move(note));
    return true;
}

bool DialogueGuard::SendLine(const char* line)
{
    const bool bound = m_kind != kDialogueImport;
    const ESendResult sent = !bound              ? m_io.Send(line, 0)
                             : m_connection != 0 ? m_io.Send(line, m_connection)
                                                 : ESendResult::kOtherConnection;
    switch (sent) {
    case ESendResult::kSent:
        ++m_sent;
        return true;
    case ESendResult::kOtherConnection:
        // The values (or the answers read so far) belong to a station that
        // has since restarted, been swapped or been closed and opened: none
        // of this dialogue's lines may reach the station on the line now.
        // Before its first line the dialogue did nothing at all, and says so.
        if (m_sent == 0) {
            m_step = 0;
            m_what.clear();
        }
        // The port lost (or closed) under it is said as such; otherwise the
        // connection changed with a banner: the station restarted.
        Fail(ReadFailureCause() == kCausePortLost ? kCausePortLost : kCauseRestarted);
        return false;
    case ESendResult::kFailed:
        break;
    }
    // A line that could not be written shows as a failed take, as it always
    // has: the take says whether the port went away or the station is silent.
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
    Post(std::move(note));
}

void DialogueGuard::Succeeded()
{
    const std::string words = SuccessWords(m_kind, m_steps);
    LogPrint(kLogInfo, "%s", words.c_str());
}

EStepCause DialogueGuard::ReadFailureCause() const
{
    if (!m_io.LineOpen() || m_io.Losses() != m_lostAtStart)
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
