// The command-line front end's notification sink.
#include "cli/console_sink.h"

#include "cli/console.h"
#include "protocol/dialogue_words.h"

#include <algorithm>

namespace qlx::cli
{

namespace
{

// The settings page answers each dialogue result with a line of its own.
constexpr const char* kGetOkText = "获取配置成功！\r\n";
constexpr const char* kGetFailedText = "获取配置失败！\r\n";
constexpr const char* kSetOkText = "配置成功！\r\n";
constexpr const char* kSetFailedText = "配置失败！\r\n";
// How the script replay marks a pair that failed.
constexpr const char* kPairFailedPrefix = "配置失败----";
constexpr const char* kPairPassedPrefix = "配置成功----";

} // namespace

// Console calls are made without m_lock held, so slow output does not block the getters or
// WaitConnected, and the two locks are never nested here.
void CConsoleSink::Post(SNotification note)
{
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        ConsoleSystemText(note.text);
        break;
    case WM_CFG_GETRESULT: {
        ConsoleSystemText(note.flag != 0 ? kGetOkText : kGetFailedText);
        std::lock_guard lock(m_lock);
        if (note.flag == 0)
            ++m_getFailures;
        break;
    }
    case WM_CFG_SETRESULT: {
        ConsoleSystemText(note.flag != 0 ? kSetOkText : kSetFailedText);
        std::lock_guard lock(m_lock);
        if (note.flag == 0)
            ++m_setFailures;
        break;
    }
    case WM_CFG_CONNECTED: {
        std::unique_lock lock(m_lock);
        int seen = ++m_connected;
        // Copied along with the count while locked, since both are used after the unlock.
        const bool expected = m_expectRelogins;
        lock.unlock();
        // Wakes WaitConnected at once instead of at the end of its current slice.
        m_changed.notify_all();
        // The front end reads the station once per run; a second login means
        // the station restarted, which the running dialogue will notice.
        if (seen > 1 && !expected)
            ConsoleMessage("The station logged in again (was it restarted?); "
                           "it is not read again.");
        break;
    }
    case WM_IMP_APPENDLOG: {
        std::unique_lock lock(m_lock);
        // Outside an import m_importThread is the default id, which matches no running thread, so
        // the text is dropped without being counted or printed.
        if (m_importThread != std::this_thread::get_id())
            break;
        // rfind with position 0 tests for a prefix. A failed pair raises both counts, a passed one
        // only the total: three passed and one failed give 4 pairs and 1 failure. Other texts are
        // printed but not counted.
        if (note.text.rfind(kPairFailedPrefix, 0) == 0) {
            ++m_importFailures;
            ++m_importPairs;
        } else if (note.text.rfind(kPairPassedPrefix, 0) == 0) {
            ++m_importPairs;
        }
        lock.unlock();
        ConsoleResult(NormaliseLineEnds(note.text));
        break;
    }
    case WM_DLG_STARTED:
        if (note.flag == kDialogueImport) {
            std::lock_guard lock(m_lock);
            // Takes the id of the posting thread, so the start notification must come from the
            // thread that later posts the outcomes.
            m_importThread = std::this_thread::get_id();
        }
        break;
    case WM_DLG_ENDED:
        if (note.flag == kDialogueImport) {
            std::lock_guard lock(m_lock);
            // Back to the id of no thread, so a later text from the same thread, or from a new one
            // that reuses its id, is not taken for an outcome.
            m_importThread = std::thread::id();
        }
        break;
    case WM_DLG_PROGRESS:
        ConsoleProgress(note.step, note.steps);
        break;
    case WM_DLG_FAILED:
        // Where the dialogue ended and why, in the window's own words.
        ConsoleSystemText(FailureWords(note.flag, note.step, note.steps, note.text, note.cause) +
                          "\n");
        break;
    case WM_LINK_LOST: {
        ConsoleMessage("The port went away: " + note.text);
        std::unique_lock lock(m_lock);
        // Flag and reason change under one lock, so LinkLost cannot return one without the other.
        // Nothing in this class clears them again.
        m_lost = true;
        m_lostWhy = note.text;
        lock.unlock();
        m_changed.notify_all();
        break;
    }
    default: // show-settings, catalogue reload, import enable: nothing to show
        break;
    }
}

// The order of the tests sets the priority: a login already seen wins over a lost link, then a
// stop request, then the deadline. m_connected is never reset, so after the first login every
// later call returns kConnected immediately.
CConsoleSink::EWait CConsoleSink::WaitConnected(std::chrono::steady_clock::time_point deadline,
                                                const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (m_connected > 0)
            return EWait::kConnected;
        if (m_lost)
            return EWait::kLost;
        if (stop.load())
            return EWait::kStopped;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return EWait::kTimedOut;
        // Setting `stop` does not signal m_changed, so no sleep may exceed kStopPollMs. With 5 s
        // left the slice is 100 ms, with 30 ms left it is 30 ms. The explicit type is needed
        // because the two arguments are different duration types.
        auto slice = std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(kStopPollMs));
        // The lock is released during the sleep, which lets Post record a login or a loss. A
        // spurious wake is harmless, as the loop tests everything again.
        m_changed.wait_for(lock, slice);
    }
}

// Clears only the dialogue counts; the login count and the lost link outlive it, as they belong to
// the connection.
void CConsoleSink::ResetTally()
{
    std::lock_guard lock(m_lock);
    m_getFailures = 0;
    m_setFailures = 0;
    m_importFailures = 0;
    m_importPairs = 0;
}

int CConsoleSink::GetFailures() const
{
    std::lock_guard lock(m_lock);
    return m_getFailures;
}

int CConsoleSink::SetFailures() const
{
    std::lock_guard lock(m_lock);
    return m_setFailures;
}

int CConsoleSink::ImportFailures() const
{
    std::lock_guard lock(m_lock);
    return m_importFailures;
}

int CConsoleSink::ImportPairs() const
{
    std::lock_guard lock(m_lock);
    return m_importPairs;
}

bool CConsoleSink::LinkLost(std::string* why) const
{
    std::lock_guard lock(m_lock);
    // `why` is overwritten even when the link is up, and is then empty.
    if (why != nullptr)
        *why = m_lostWhy;
    return m_lost;
}

} // namespace qlx::cli
