// Serving one station of a production run.
#include "cli/station_run.h"

#include "cli/console.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/station_link.h"

namespace qlx::cli
{

namespace
{

// The changes of the members named, from the read-back `before` to `after`.
Json ChangesJson(const SBsSettings& before, const SBsSettings& after,
                 const std::vector<std::string>& members)
{
    Json changes = Json::array();
    for (const std::string& name : members) {
        const SMemberInfo* member = FindMember(name);
        if (member != nullptr && before.*member->field != after.*member->field)
            changes.push_back(Json{{"setting", member->name},
                                   {"before", before.*member->field},
                                   {"after", after.*member->field}});
    }
    return changes;
}

const char* CauseName(int cause)
{
    switch (cause) {
    case kCauseNoAnswer:
        return "no-answer";
    case kCauseUnexpectedAnswer:
        return "unexpected-answer";
    case kCauseNotLoggedIn:
        return "not-logged-in";
    case kCausePortLost:
        return "port-lost";
    case kCauseStopped:
        return "stopped";
    default:
        return "read-failed";
    }
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

} // namespace

// "channel 12→5, sceneLevel 1→3" for the log.
std::string ChangesText(const Json& changes)
{
    std::string text;
    for (const Json& change : changes)
        text += (text.empty() ? "" : ", ") + change["setting"].get<std::string>() + " " +
                std::to_string(change["before"].get<long long>()) + "→" +
                std::to_string(change["after"].get<long long>());
    return text;
}

// Reads the station back, writes the profile with the station's
// overrides and verifies.
SOutcome CStationRun::Serve(int station)
{
    m_station = station;
    // The core counts a banner as soon as it sees it (the sink hears of
    // it only after the login line went): a later count means the
    // station restarted under this station's dialogues.
    const SLinkState atLogin = m_session.Link().State();
    m_banners = atLogin.banners;
    SOutcome out;
    m_sink.BeginStation(station);
    const int family = atLogin.family;
    const int version = atLogin.version;

    // A station that fails before its row is known (stdin) was given none.
    if (!m_rows.FromStdin())
        out.channel = m_rows.Current().channel;
    // Begun right before the write-down; held until the result.
    CWritingSpan writing;
    SBsSettings record;
    m_sink.SetPhase("read");
    if (!m_session.ReadBack(&record))
        return DialogueFailed(kDialogueReadBack, out);
    m_events.Emit("read",
                  Json{{"station", station}, {"settings", SettingsJson(record, family, version)}});

    SPlanRow row = m_rows.Current();
    if (m_rows.FromStdin()) {
        m_events.Emit("plan-wanted", Json{{"station", station}});
        std::optional<std::string> line = WaitStdinLine();
        if (!line) {
            out.cause = "stopped";
            out.message = std::string(DialogueWords(kDialogueWriteDown)) + "已停止：未发送任何内容";
            return out;
        }
        row = SPlanRow{};
        if (std::string problem = ParsePlanRow(*line, &row); !problem.empty()) {
            ConsoleMessage("plan row from stdin: " + problem + "; nothing was written.");
            out.cause = "plan";
            out.message = "计划行有误（" + problem + "），未写入任何设置";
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
    if (m_session.Link().State().banners != m_banners) {
        out.channel.reset();
        out.cause = "swapped";
        out.message = "写入前基站重新启动或已更换，这台基站未写入任何设置";
        return out;
    }
    out.channel = row.channel;

    SWritePlan stationPlan = m_plan;
    const std::string origin =
        row.line > 0 ? "plan line " + std::to_string(row.line) : std::string("station plan");
    if (row.channel)
        stationPlan.changes.push_back({FindMember("channel"), *row.channel, origin});
    if (row.password)
        stationPlan.changes.push_back({FindMember("password"), *row.password, origin});

    const SBsSettings before = record;
    const SLinkState now = m_session.Link().State();
    ApplyChanges(now, stationPlan, &record);
    if (std::vector<std::string> unread; RefuseUnchosenUnread(now, record, &unread) > 0) {
        std::vector<std::string> words;
        for (const std::string& name : unread)
            words.push_back(SettingWords(name));
        out.cause = "unread";
        out.message = "基站未能读出" + Joined(words, "、") + "，未写入任何设置";
        return out;
    }
    std::vector<std::string> refused;
    if (RefuseUnchosenOutOfRange(now, stationPlan, record, &refused) > 0) {
        std::vector<std::string> words;
        for (const std::string& name : refused)
            words.push_back(SettingWords(name) + " " +
                            std::to_string(record.*FindMember(name)->field));
        out.cause = "out-of-range";
        out.message = "基站报告的值超出可设范围（" + Joined(words, "，") + "），未写入任何设置";
        return out;
    }

    if (!writing.Begin()) {
        out.cause = "stopped";
        out.message = std::string(DialogueWords(kDialogueWriteDown)) + "已停止：未发送任何内容";
        return out;
    }
    m_sink.SetPhase("write");
    if (!m_session.WriteDown(&record)) {
        DialogueFailed(kDialogueWriteDown, out);
        out.partlyWritten = m_sink.WriteBegun();
        out.changes = ChangesJson(before, record, m_sink.Confirmed());
        return out;
    }
    std::vector<std::string> offered;
    const SLinkState written = m_session.Link().State();
    for (const SMemberInfo& member : SettingMembers())
        if (SettingOffered(member, written.family, written.version))
            offered.push_back(member.name);
    out.changes = ChangesJson(before, record, offered);
    m_events.Emit("written", Json{{"station", station},
                                  {"settings", SettingsJson(record, family, version)},
                                  {"changes", out.changes}});

    if (m_options.verify) {
        m_sink.SetPhase("verify");
        SBsSettings check;
        if (!m_session.ReadBack(&check)) {
            DialogueFailed(kDialogueReadBack, out);
            // The station is written; it is the check that failed.
            out.message = "校验" + out.message;
            out.partlyWritten = true;
            return out;
        }
        std::vector<SDifference> found;
        ReportDifferences(m_session.Link().State(), record, check, &found);
        Json differences = Json::array();
        std::vector<std::string> words;
        for (const SDifference& difference : found) {
            differences.push_back(
                Json{{"setting", difference.member->name},
                     {"written", difference.written},
                     {"read", difference.readBack ? Json(difference.read) : Json(nullptr)}});
            words.push_back(SettingWords(difference.member->name) + " 写入 " +
                            std::to_string(difference.written) + "，" +
                            (difference.readBack ? "读回 " + std::to_string(difference.read)
                                                 : std::string("未能读回")));
        }
        m_events.Emit(
            "verify",
            Json{{"station", station}, {"ok", found.empty()}, {"differences", differences}});
        if (!found.empty()) {
            out.cause = "verify";
            out.message = "校验不符：" + Joined(words, "；");
            out.partlyWritten = true;
            return out;
        }
    }
    out.ok = true;
    return out;
}

// Why the dialogue of `kind` failed, in the window's words.
SOutcome& CStationRun::DialogueFailed(int kind, SOutcome& out)
{
    std::optional<SNotification> failure = m_sink.Failure();
    // The core tells a restart from a silent or puzzling station (it
    // waits a take for a late banner), in the words every front end uses.
    if (failure && failure->cause == kCauseRestarted) {
        out.cause = "restarted";
        out.message = FailureWords(failure->flag, failure->step, failure->steps, failure->text,
                                   failure->cause);
    } else if (m_session.Link().State().banners != m_banners) {
        out.cause = "restarted";
        out.message = std::string(DialogueWords(kind)) + "失败：基站中途重新启动";
    } else if (failure) {
        out.cause = CauseName(failure->cause);
        out.message = FailureWords(failure->flag, failure->step, failure->steps, failure->text,
                                   failure->cause);
    } else {
        out.cause = "read-failed";
        out.message = std::string(DialogueWords(kind)) + "失败：基站应答不全";
    }
    return out;
}

} // namespace qlx::cli
