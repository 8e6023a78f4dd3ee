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

#include <atomic>
#include <mutex>
#include <utility>

namespace qlx
{
namespace
{

std::mutex g_dialogueMutex;
std::atomic<bool> g_dialogueRunning{false};
std::atomic<bool> g_stopRequested{false};
std::atomic<unsigned> g_linkLosses{0};

void PostKind(int code, EDialogue kind)
{
    SNotification note;
    note.code = code;
    note.flag = kind;
    NotifyPost(std::move(note));
}

} // namespace

DialogueGuard::DialogueGuard(EDialogue kind) : m_kind(kind)
{
    g_dialogueMutex.lock();
    g_dialogueRunning.store(true);
    m_lostAtStart = g_linkLosses.load();
    PostKind(WM_DLG_STARTED, m_kind);
}

DialogueGuard::~DialogueGuard()
{
    // Posted while the lock is still held, so that the pages never see the
    // next dialogue start before this one has ended.
    SNotification note;
    note.code = WM_DLG_ENDED;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    NotifyPost(std::move(note));
    g_dialogueRunning.store(false);
    g_dialogueMutex.unlock();
}

bool DialogueGuard::Progress(int step, int steps, const char* what)
{
    if (g_stopRequested.load()) {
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
    NotifyPost(std::move(note));
    return true;
}

void DialogueGuard::Fail(EStepCause cause)
{
    // The other causes are in the log already, in the dialogue's own words;
    // a stop is the one the log must not miss: the station may be partly
    // written.
    if (cause == kCauseStopped) {
        const std::string words = FailureWords(m_kind, m_step, m_steps, m_what, cause);
        LogPrint(kLogWarning, "%s", words.c_str());
    }
    SNotification note;
    note.code = WM_DLG_FAILED;
    note.flag = m_kind;
    note.step = m_step;
    note.steps = m_steps;
    note.cause = cause;
    note.text = m_what;
    NotifyPost(std::move(note));
}

EStepCause DialogueGuard::ReadFailureCause() const
{
    if (!SerialIsOpen() || g_linkLosses.load() != m_lostAtStart)
        return kCausePortLost;
    return kCauseNoAnswer;
}

void DialogueRequestStop()
{
    g_stopRequested.store(true);
}

void DialogueClearStop()
{
    g_stopRequested.store(false);
}

bool DialogueStopRequested()
{
    return g_stopRequested.load();
}

void DialogueNoteLinkLost()
{
    g_linkLosses.fetch_add(1);
}

bool DialogueRunning()
{
    return g_dialogueRunning.load();
}

} // namespace qlx
