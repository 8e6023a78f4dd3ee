// A notification sink that keeps every notification, for the tests. A test
// hands it to the station link it makes (CStationLink(&sink)), declared after
// the sink so that the link goes first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "protocol/notify.h"

namespace qlx::test
{

class CRecordingSink : public INotifySink
{
public:
    void Post(SNotification note) override
    {
        {
            std::lock_guard lock(m_lock);
            m_notes.push_back(std::move(note));
        }
        m_changed.notify_all();
    }

    std::vector<SNotification> Notes() const
    {
        std::lock_guard lock(m_lock);
        return m_notes;
    }

    // Waits up to `timeout` until a notification with `code` has arrived.
    bool WaitFor(int code, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const SNotification& n : m_notes) {
                if (n.code == code)
                    return true;
            }
            return false;
        });
    }

    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_notes.clear();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SNotification> m_notes;
};

} // namespace qlx::test
