// One dialogue with the station at a time.
//
// The station answers whatever line it received last, and a take hands out
// everything received since the previous take, whoever sent the line: two
// dialogues on the link at once would steal each other's replies. The lock
// turns a second dialogue into a queue instead of refusing it, so that a login
// confirmation, the Set button and the import page can never lose their work.
#include "protocol/dialogue.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qlx
{
namespace
{

std::mutex g_dialogueMutex;
std::atomic<bool> g_dialogueRunning{false};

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
    PostKind(WM_DLG_STARTED, m_kind);
}

DialogueGuard::~DialogueGuard()
{
    // Posted while the lock is still held, so that the pages never see the
    // next dialogue start before this one has ended.
    PostKind(WM_DLG_ENDED, m_kind);
    g_dialogueRunning.store(false);
    g_dialogueMutex.unlock();
}

void DialogueGuard::Progress(int step, int steps)
{
    SNotification note;
    note.code = WM_DLG_PROGRESS;
    note.flag = m_kind;
    note.step = step;
    note.steps = steps < step ? step : steps;
    NotifyPost(std::move(note));
}

bool DialogueRunning()
{
    return g_dialogueRunning.load();
}

} // namespace qlx
