// The command-line front end's notification sink: it shows what the pages
// would show (texts on stderr, script outcomes on stdout) and keeps the tally
// that decides the exit status.
#pragma once

#include "protocol/notify.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qlx::cli
{

class CConsoleSink : public INotifySink
{
public:
    // Called on the receive thread and on the thread running a dialogue.
    void Post(SNotification note) override;

    enum class EWait { kConnected, kLost, kTimedOut, kStopped };

    // Waits for the first login confirmation (WM_CFG_CONNECTED), a lost link,
    // `stop` turning true (checked every kStopPollMs) or `deadline`. Main thread.
    EWait WaitConnected(std::chrono::steady_clock::time_point deadline,
                        const std::atomic<bool>& stop);

    // Tallies since the last ResetTally: failure results of read-backs
    // (WM_CFG_GETRESULT 0; a read-back may post several and still reach its
    // end), of write-downs, and script pairs reported as failed.
    void ResetTally();
    int GetFailures() const;
    int SetFailures() const;
    int ImportFailures() const;
    int ImportPairs() const; // pairs reported, passed or failed

    // True once the link reported the device gone; `why` gets the reason.
    bool LinkLost(std::string* why = nullptr) const;

    // A production run serves station after station on one port: a second
    // login is the next station, not worth a warning.
    void ExpectRelogins() { m_expectRelogins = true; }

    static constexpr int kStopPollMs = 100;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    int m_connected = 0;
    bool m_expectRelogins = false;
    bool m_lost = false;
    std::string m_lostWhy;
    int m_getFailures = 0;
    int m_setFailures = 0;
    int m_importFailures = 0;
    int m_importPairs = 0;
    // The import runs on one thread and posts its outcomes from it; texts for
    // the import page from elsewhere (a station that restarts) are the twins
    // of settings-page texts already shown on stderr.
    std::thread::id m_importThread;
};

} // namespace qlx::cli
