// The notification sink of a production run: the console's (stderr texts,
// tallies) plus the link facts the main loop waits on, the step events and
// how the station's dialogue failed.
#pragma once

#include "cli/console_sink.h"
#include "cli/event_writer.h"
#include "cli/production_stop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qlx::cli
{

using Clock = std::chrono::steady_clock;

// What the link has told so far: counters only grow, so the run can tell a
// new banner, a login and a lost port from the ones it already handled.
struct SLinkFacts {
    unsigned banners = 0;     // banners seen since the port was first opened
    int family = 0;           // of the last banner
    int version = 0;          // of the last banner
    unsigned loginBanner = 0; // the banner the last login confirmed (0: none yet)
    unsigned losses = 0;      // times the port went away
    std::string lostWhy;
};

// The console sink (stderr texts, tallies) plus what a production run needs:
// the link facts, step events and how the station's dialogue failed.
class CProductionSink : public CConsoleSink
{
public:
    explicit CProductionSink(CEvents* events) : m_events(events) { ExpectRelogins(); }

    void Post(SNotification note) override;

    SLinkFacts Facts() const
    {
        std::lock_guard lock(m_factsLock);
        return m_facts;
    }

    // Waits until `ready` holds for the facts, a stop is requested or
    // `until` passes. Returns the facts as they are then.
    template <typename FReady>
    SLinkFacts WaitFor(FReady ready, std::optional<Clock::time_point> until)
    {
        std::unique_lock lock(m_factsLock);
        for (;;) {
            if (ready(m_facts) || StopRequested())
                return m_facts;
            auto now = Clock::now();
            if (until && now >= *until)
                return m_facts;
            auto slice = until ? std::min<Clock::duration>(*until - now, kPollInterval)
                               : Clock::duration(kPollInterval);
            m_factsChanged.wait_for(lock, slice);
        }
    }

    // A new station's dialogues begin: forget the last one's failure.
    void BeginStation(int station)
    {
        std::lock_guard lock(m_factsLock);
        m_station = station;
        m_writeBegun = false;
        m_confirmed.clear();
        m_failure.reset();
        m_phase = profile::EPhase::kNone;
    }
    // Read, write or verify: what the step events of the next dialogue are
    // called.
    void SetPhase(profile::EPhase phase)
    {
        std::lock_guard lock(m_factsLock);
        m_phase = phase;
        m_failure.reset();
    }
    bool WriteBegun() const
    {
        std::lock_guard lock(m_factsLock);
        return m_writeBegun;
    }
    std::optional<SNotification> Failure() const
    {
        std::lock_guard lock(m_factsLock);
        return m_failure;
    }
    // The member names of the write-down steps the station confirmed, in
    // the order they were sent.
    std::vector<std::string> Confirmed() const
    {
        std::lock_guard lock(m_factsLock);
        return m_confirmed;
    }

private:
    CEvents* m_events;
    mutable std::mutex m_factsLock;
    std::condition_variable m_factsChanged;
    SLinkFacts m_facts;
    int m_station = 0;
    profile::EPhase m_phase = profile::EPhase::kNone;
    bool m_writeBegun = false;
    std::vector<std::string> m_confirmed;
    std::optional<SNotification> m_failure;
};

} // namespace qlx::cli
