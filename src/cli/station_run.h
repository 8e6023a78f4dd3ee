// One station of a production run: where its overrides come from (the
// rows), and its read-back, write-down with the station's overrides and
// verify, with the outcome the run reports.
#pragma once

#include "cli/commands.h"
#include "cli/event_writer.h"
#include "cli/production_sink.h"
#include "cli/station_session.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"
#include "station_profile/production_events.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx::cli
{

// Where each station's overrides come from. A row is used up by a station
// whose write-down began (green, or red part-way: it may hold the row's
// channel); a station that failed before anything was written leaves it for
// the next one.
class CRows
{
public:
    explicit CRows(const SWritePlan& plan) : m_rows(plan.planRows), m_fromStdin(plan.planFromStdin)
    {
        if (plan.channelFrom)
            m_sequence.emplace(*plan.channelFrom, plan.channelSkip);
    }

    bool FromStdin() const { return m_fromStdin; }

    // The next station's row (no overrides when none are given).
    profile::SPlanRow Current() const
    {
        profile::SPlanRow row;
        if (m_sequence)
            row.channel = m_sequence->Current();
        else if (m_next < m_rows.size())
            row = m_rows[m_next];
        return row;
    }

    void UseUp()
    {
        if (m_sequence)
            m_sequence->Advance();
        else if (!m_rows.empty())
            ++m_next;
    }

    // No row left for another station.
    bool UsedUp() const
    {
        if (m_sequence)
            return !m_sequence->Current();
        return !m_rows.empty() && m_next >= m_rows.size();
    }

private:
    std::vector<profile::SPlanRow> m_rows;
    size_t m_next = 0;
    std::optional<profile::CChannelSequence> m_sequence;
    bool m_fromStdin;
};

struct SOutcome {
    // The station's result event: ok, the channel the plan gave it, the cause
    // with what the cause names, partlyWritten (failed after the write-down
    // began) and what the station took (changes: every write-down step it
    // confirmed that changed a value; a red station stopped at step 7 still
    // holds the six settings before it).
    profile::SEvent result;
    bool planError = false; // a malformed stdin row: the run ends with status 2
};

// "channel 12→5, sceneLevel 1→3" for the log.
std::string ChangesText(const std::vector<profile::SSettingChange>& changes);

class CStationRun
{
public:
    CStationRun(IStationDialogues& session, CProductionSink& sink, CEvents& events,
                const SWriteOptions& options, const SWritePlan& plan, CRows& rows)
        : m_session(session), m_sink(sink), m_events(events), m_options(options), m_plan(plan),
          m_rows(rows)
    {
    }

    // Reads the station back, writes the profile with the station's
    // overrides and verifies.
    SOutcome Serve(int station);

private:
    // The channel `row` gives its station: its own, else the one the profile
    // or NAME=VALUE sets; none when nothing sets it (the station keeps its own).
    std::optional<int> ChannelGiven(const profile::SPlanRow& row) const;
    // Why the dialogue of `phase` failed: its cause and step.
    SOutcome& DialogueFailed(profile::EPhase phase, SOutcome& out);

    IStationDialogues& m_session;
    CProductionSink& m_sink;
    CEvents& m_events;
    const SWriteOptions& m_options;
    const SWritePlan& m_plan;
    CRows& m_rows;
    int m_station = 0;
    unsigned m_banners = 0;
};

} // namespace qlx::cli
