// A notification sink for the benchmarks: waits for the login confirmation
// ("连接成功" and WM_CFG_CONNECTED) and drops everything else, so that a
// figure measures the dialogue, not the printing of its texts.
#pragma once

#include "protocol/notify.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qlx::bench
{

class ConnectedSink : public INotifySink
{
public:
    // Called on the receive thread or a worker.
    void Post(SNotification note) override
    {
        if (note.code != WM_CFG_CONNECTED)
            return;
        std::lock_guard lock(m_mutex);
        m_connected = true;
        m_changed.notify_all();
    }

    // True once the station confirmed the login, false after timeoutMs.
    bool Wait(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_connected; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
};

} // namespace qlx::bench
