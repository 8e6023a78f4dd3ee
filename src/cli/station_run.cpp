// Serving one station of a production run.
#include "cli/station_run.h"

#include "cli/console.h"
#include "cli/messages.h"
#include "protocol/dialogue.h"
#include "protocol/station_link.h"
#include "station_profile/profile.h"

#include <algorithm>

namespace qlx::cli
{

using profile::ECause;
using profile::EEvent;
using profile::EPhase;
using profile::SEvent;

namespace
{

// The changes of the members named, from the read-back `before` to `after`.
std::vector<profile::SSettingChange> Changes(const SBsSettings& before, const SBsSettings& after,
                                             const std::vector<std::string>& members)
{
    std::vector<profile::SSettingChange> changes;
    for (const std::string& name : members) {
        const SSettingInfo* member = FindSetting(name);
        if (member != nullptr && before.*member->field != after.*member->field)
            changes.push_back({member->name, before.*member->field, after.*member->field});
    }
    return changes;
}

// A station event of `kind` for `station`.
SEvent StationEvent(EEvent kind, int station)
{
    SEvent event;
    event.kind = kind;
    event.station = station;
    return event;
}

} // namespace

// "channel 12→5, sceneLevel 1→3" for the log.
std::string ChangesText(const std::vector<profile::SSettingChange>& changes)
{
    std::string text;
    for (const profile::SSettingChange& change : changes)
        text += (text.empty() ? "" : ", ") + change.setting + " " + std::to_string(change.before) +
                "→" + std::to_string(change.after);
    return text;
}

std::optional<int> CStationRun::ChannelGiven(const profile::SPlanRow& row) const
{
    if (row.channel)
        return row.channel;
    if (const profile::SAssignment* set = profile::LastChangeOf(m_plan.changes, ESetting::kChannel))
        return set->value;
    return std::nullopt;
}

// Reads the station back, writes the profile with the station's
// overrides and verifies.
SOutcome CStationRun::Serve(int station)
{
    m_station = station;
    // The core counts a banner as soon as it sees it (the sink hears of
    // it only after the login line went): a later count means the
    // station restarted under this station's dialogues.
    const SLinkState atLogin = m_session.State();
    m_banners = atLogin.banners;
    SOutcome out;
    SEvent& result = out.result;
    result = StationEvent(EEvent::kResult, station);
    m_sink.BeginStation(station);
    const int family = atLogin.family;
    const int version = atLogin.version;

    // A station that fails before its row is known (stdin) was given none.
    if (!m_rows.FromStdin())
        result.channel = ChannelGiven(m_rows.Current());
    // Begun right before the write-down; held until the result.
    CWritingSpan writing;
    SBsSettings record;
    m_sink.SetPhase(EPhase::kRead);
    if (!m_session.ReadBack(&record))
        return DialogueFailed(EPhase::kRead, out);
    SEvent read = StationEvent(EEvent::kRead, station);
    read.settings = record;
    read.family = profile::FamilyName(family);
    read.version = version;
    m_events.Emit(read);

    profile::SPlanRow row = m_rows.Current();
    if (m_rows.FromStdin()) {
        m_events.Emit(StationEvent(EEvent::kPlanWanted, station));
        std::optional<std::string> line = WaitStdinLine();
        if (!line) {
            // Stopped before a line of the write-down went.
            result.cause = ECause::kStopped;
            result.dialogue = EPhase::kWrite;
            return out;
        }
        row = profile::SPlanRow{};
        if (profile::SProblem problem = profile::ParsePlanRow(*line, &row); !problem.Ok()) {
            ConsoleMessage("plan row from stdin: " + PlanRowMessage(problem) +
                           "; nothing was written.");
            result.cause = ECause::kPlan;
            result.problem = problem;
            out.planError = true;
            return out;
        }
    }
    // The station read back must still be the one on the line: a row
    // may take long to come (the window gives one back from another
    // port), and a station swapped or restarted meanwhile has logged in
    // again by itself. It would take the row without ever being read,
    // and the one read would be reported written. The station read is
    // gone: its result says it was not written and gives no channel (a
    // window takes the row back); the main loop then serves the new
    // station from its own banner, login and read-back.
    if (m_session.State().connection != record.connection) {
        result.channel.reset();
        result.cause = ECause::kSwapped;
        return out;
    }
    result.channel = ChannelGiven(row);

    SWritePlan stationPlan = m_plan;
    const std::string origin =
        row.line > 0 ? "plan line " + std::to_string(row.line) : std::string("station plan");
    if (row.channel)
        stationPlan.changes.push_back({&SettingInfo(ESetting::kChannel), *row.channel, origin});
    if (row.password)
        stationPlan.changes.push_back({&SettingInfo(ESetting::kPassword), *row.password, origin});

    const SBsSettings before = record;
    const SLinkState now = m_session.State();
    ApplyChanges(now, stationPlan, &record);
    if (std::vector<std::string> unread; RefuseUnchosenUnread(now, record, &unread) > 0) {
        result.cause = ECause::kUnread;
        result.unread = unread;
        return out;
    }
    std::vector<std::string> refused;
    if (RefuseUnchosenOutOfRange(now, stationPlan, record, &refused) > 0) {
        result.cause = ECause::kOutOfRange;
        for (const std::string& name : refused)
            result.outOfRange.push_back({name, record.*FindSetting(name)->field});
        return out;
    }

    if (!writing.Begin()) {
        result.cause = ECause::kStopped;
        result.dialogue = EPhase::kWrite;
        return out;
    }
    m_sink.SetPhase(EPhase::kWrite);
    if (!m_session.WriteDown(&record)) {
        DialogueFailed(EPhase::kWrite, out);
        result.partlyWritten = m_sink.WriteBegun();
        result.changes = Changes(before, record, m_sink.Confirmed());
        return out;
    }
    std::vector<std::string> offered;
    const SLinkState writtenTo = m_session.State();
    for (const SSettingInfo& setting : SettingTable())
        if (SettingOffered(setting, writtenTo.family, writtenTo.version))
            offered.push_back(setting.name);
    result.changes = Changes(before, record, offered);
    SEvent written = StationEvent(EEvent::kWritten, station);
    written.settings = record;
    written.family = profile::FamilyName(family);
    written.version = version;
    written.changes = result.changes;
    m_events.Emit(written);

    if (m_options.verify) {
        m_sink.SetPhase(EPhase::kVerify);
        SBsSettings check;
        if (!m_session.ReadBack(&check)) {
            // The station is written; it is the check that failed.
            DialogueFailed(EPhase::kVerify, out);
            result.partlyWritten = true;
            return out;
        }
        // A check of a station that started up after the write (restarted,
        // or swapped meanwhile) says nothing of the written one.
        if (check.connection != record.connection) {
            result.dialogue = EPhase::kVerify;
            result.cause = ECause::kRestarted;
            result.partlyWritten = true;
            return out;
        }
        std::vector<SDifference> found;
        ReportDifferences(m_session.State(), record, check, &found);
        SEvent verify = StationEvent(EEvent::kVerify, station);
        verify.ok = found.empty();
        for (const SDifference& difference : found)
            verify.differences.push_back(
                {difference.member->name, difference.written,
                 difference.readBack ? std::optional<long long>(difference.read) : std::nullopt});
        m_events.Emit(verify);
        if (!found.empty()) {
            // A station that ignores a set still answers it: the result
            // lists as taken only what the verify found it holding.
            std::erase_if(result.changes, [&found](const profile::SSettingChange& change) {
                return std::any_of(found.begin(), found.end(), [&change](const SDifference& d) {
                    return change.setting == d.member->name;
                });
            });
            result.cause = ECause::kVerify;
            result.differences = verify.differences;
            result.partlyWritten = true;
            return out;
        }
    }
    result.ok = true;
    return out;
}

SOutcome& CStationRun::DialogueFailed(EPhase phase, SOutcome& out)
{
    SEvent& result = out.result;
    result.dialogue = phase;
    std::optional<SNotification> failure = m_sink.Failure();
    // The core tells a restart from a silent or puzzling station (it
    // waits a take for a late banner).
    if (failure && failure->cause == kCauseRestarted) {
        result.cause = ECause::kRestarted;
    } else if (m_session.State().banners != m_banners) {
        // A restart the core did not name: no step to tell.
        result.cause = ECause::kRestarted;
        return out;
    } else if (failure) {
        result.cause = profile::CauseOfStep(failure->cause);
    } else {
        result.cause = ECause::kReadFailed;
        return out;
    }
    result.step = failure->step;
    result.steps = failure->steps;
    result.setting = failure->text;
    return out;
}

} // namespace qlx::cli
