// The event stream of a production run (--events): one JSON object a line on
// stdout, flushed at once, for the window's batch page to read as it comes.
#pragma once

#include "station_profile/production_events.h"

#include <mutex>

namespace qlx::cli
{

// One JSON object a line on stdout, flushed at once: the window's page reads
// them as they come. Without --events nothing is printed. Any thread.
class CEvents
{
public:
    explicit CEvents(bool enabled) : m_enabled(enabled) {}

    // Writes `event` (its time: now, when it has none).
    void Emit(profile::SEvent event);

    bool Enabled() const { return m_enabled; }

private:
    bool m_enabled;
    std::mutex m_lock;
};

} // namespace qlx::cli
