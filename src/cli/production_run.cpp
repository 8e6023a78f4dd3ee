// `qlxbs-cli write` in a production run: one profile onto station after
// station on one port, with per-station overrides and, for the window's batch
// page, a stream of JSON events on stdout.
//
// The run keeps one port open. Every banner on it is a station; its login
// starts the read-back, the write-down of the profile with the station's
// overrides and the verify; then the run waits for the next banner (the
// technician swaps stations) until it is stopped. A stop (SIGINT, SIGTERM,
// end of file on stdin with --plan -) ends a wait at once and a dialogue at
// its next step boundary, so a station never holds half a line. The stdin
// word "finish" stops the same way, except that a station whose write-down
// has begun is written and verified to its end first.
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "diag/log.h"
#include "link/serial.h"
#include "platform/platform.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace qlx::cli
{

namespace
{

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// How often a wait looks at the stop request, and how often a lost port is
// tried again.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kReopenInterval = std::chrono::milliseconds(1000);
// --simulate --repeat: the next simulated station powers on this long after
// a result, as if the technician had swapped it.
constexpr auto kSimulatedSwap = std::chrono::milliseconds(1500);

// ---- stopping ---------------------------------------------------------------

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The run's station link, while its session lives: a stop reaches its
// dialogues too.
std::atomic<CStationLink*> g_stopLink{nullptr};
static_assert(std::atomic<CStationLink*>::is_always_lock_free, "read from a signal handler");

void RequestStop()
{
    g_stop.store(true);
    // A plain atomic store in the core: safe in a signal handler too.
    if (CStationLink* link = g_stopLink.load())
        DialogueRequestStop(*link);
}

void OnStopSignal(int)
{
    RequestStop();
}

bool StopRequested()
{
    return g_stop.load();
}

// "finish": stop, but let a station whose write-down has begun be completed.
// Whether one has begun and whether a finish was asked for are decided under
// one lock, so a finish can never fall between the check and the first set
// line: either the station is written whole or not at all.
struct SFinishState {
    std::mutex lock;
    bool requested = false;
    bool writing = false; // between the start of a write-down and the station's result
};

SFinishState& FinishState()
{
    static SFinishState* state = new SFinishState; // set from the stdin reader, see below
    return *state;
}

void RequestFinish()
{
    SFinishState& state = FinishState();
    std::lock_guard lock(state.lock);
    state.requested = true;
    // Waiting for a station, reading one back, waiting for its row: nothing
    // has been written there, so the stop may come at once.
    if (!state.writing)
        RequestStop();
}

// Held from the start of a station's write-down to its result: a finish
// asked for meanwhile becomes a stop when it ends.
class CWritingSpan
{
public:
    // False (and nothing held) when a finish was asked for already: the
    // station must then not be written at all.
    bool Begin()
    {
        SFinishState& state = FinishState();
        std::lock_guard lock(state.lock);
        if (state.requested)
            return false;
        state.writing = true;
        m_held = true;
        return true;
    }
    ~CWritingSpan()
    {
        if (!m_held)
            return;
        SFinishState& state = FinishState();
        std::lock_guard lock(state.lock);
        state.writing = false;
        if (state.requested)
            RequestStop();
    }

private:
    bool m_held = false;
};

// SIGINT and SIGTERM ask for a stop for the run's lifetime; a reader of the
// events that went away must not kill the worker mid-line.
class CStopSignals
{
public:
    CStopSignals()
    {
        g_stop.store(false);
        m_oldInt = std::signal(SIGINT, OnStopSignal);
        m_oldTerm = std::signal(SIGTERM, OnStopSignal);
        UseStdoutForLines();
    }
    ~CStopSignals()
    {
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    using FHandler = void (*)(int);
    FHandler m_oldInt = SIG_DFL;
    FHandler m_oldTerm = SIG_DFL;
};

// ---- plan rows from stdin ---------------------------------------------------

// Lines read from stdin by a thread of their own: end of file is a stop
// request at any time (a window that went away stops its workers), not only
// while a row is wanted. The reader may still sit in a read when the process
// ends, so what it shares lives for the whole process.
struct SStdinLines {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> lines;
};

SStdinLines& StdinLines()
{
    static SStdinLines* lines = new SStdinLines; // never destroyed, see above
    return *lines;
}

// The stdin line that asks for a finish. It can never be a plan row (a row
// is numbers and commas), so a window can send it whenever it likes without
// a station taking it for its row.
constexpr const char* kFinishWord = "finish";

void StartStdinReader()
{
    std::thread([] {
        SStdinLines& shared = StdinLines();
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line == kFinishWord) {
                LogPrint(kLogInfo, "stdin asked to finish: stopping after the station being "
                                   "written, if any.");
                RequestFinish();
                shared.arrived.notify_all();
                continue;
            }
            std::lock_guard lock(shared.lock);
            shared.lines.push_back(line);
            shared.arrived.notify_all();
        }
        LogPrint(kLogInfo, "stdin ended: stopping.");
        RequestStop();
        shared.arrived.notify_all();
    }).detach();
}

// The next stdin line; nullopt when a stop came first.
std::optional<std::string> WaitStdinLine()
{
    SStdinLines& shared = StdinLines();
    std::unique_lock lock(shared.lock);
    for (;;) {
        if (StopRequested())
            return std::nullopt;
        if (!shared.lines.empty()) {
            std::string line = std::move(shared.lines.front());
            shared.lines.pop_front();
            return line;
        }
        shared.arrived.wait_for(lock, kPollInterval);
    }
}

// ---- the event stream -------------------------------------------------------

// One JSON object a line on stdout, flushed at once: the window's page reads
// them as they come. Without --events nothing is printed.
class CEvents
{
public:
    explicit CEvents(bool enabled) : m_enabled(enabled) {}

    void Emit(const char* name, const Json& fields = Json::object())
    {
        if (!m_enabled)
            return;
        Json event = Json::object();
        event["event"] = name;
        event["time"] = ConsoleTimeOfDay();
        for (const auto& [key, value] : fields.items())
            event[key] = value;
        // Texts from the station or the system may hold bytes that are not
        // UTF-8; the line must stay valid JSON whatever they hold.
        std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        std::lock_guard lock(m_lock);
        // A reader that went away makes this fail (SIGPIPE is ignored); the
        // run goes on and ends in order.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

    bool Enabled() const { return m_enabled; }

private:
    bool m_enabled;
    std::mutex m_lock;
};

// ---- the sink ---------------------------------------------------------------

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

    void Post(SNotification note) override
    {
        switch (note.code) {
        case WM_LINK_BANNER: {
            std::lock_guard lock(m_factsLock);
            ++m_facts.banners;
            m_facts.family = note.flag;
            m_facts.version = note.step;
            m_factsChanged.notify_all();
            break;
        }
        case WM_CFG_CONNECTED: {
            std::lock_guard lock(m_factsLock);
            m_facts.loginBanner = m_facts.banners;
            m_factsChanged.notify_all();
            break;
        }
        case WM_LINK_LOST: {
            std::lock_guard lock(m_factsLock);
            ++m_facts.losses;
            m_facts.lostWhy = note.text;
            m_factsChanged.notify_all();
            break;
        }
        case WM_DLG_PROGRESS: {
            std::unique_lock lock(m_factsLock);
            if (note.flag == kDialogueWriteDown)
                m_writeBegun = true;
            const std::string phase = m_phase;
            const int station = m_station;
            lock.unlock();
            // The dialogues run on the run's own thread, so these come in
            // order with the other events of the station.
            if (!phase.empty())
                m_events->Emit("step", Json{{"station", station},
                                            {"dialogue", phase},
                                            {"step", note.step},
                                            {"steps", note.steps},
                                            {"setting", note.text}});
            break;
        }
        case WM_DLG_FAILED: {
            std::lock_guard lock(m_factsLock);
            m_failure = note;
            break;
        }
        case WM_DLG_STEP_DONE: {
            std::lock_guard lock(m_factsLock);
            if (note.flag == kDialogueWriteDown)
                m_confirmed.push_back(note.text);
            break;
        }
        default:
            break;
        }
        CConsoleSink::Post(std::move(note));
    }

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
        m_phase.clear();
    }
    // "read", "write" or "verify": what the step events of the next
    // dialogue are called.
    void SetPhase(const char* phase)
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
    std::string m_phase;
    bool m_writeBegun = false;
    std::vector<std::string> m_confirmed;
    std::optional<SNotification> m_failure;
};

// ---- the rows ---------------------------------------------------------------

// Where each station's overrides come from. A row is used up only by a
// station that ended green; a failed station leaves it for the next one.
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
    SPlanRow Current() const
    {
        SPlanRow row;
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
    std::vector<SPlanRow> m_rows;
    size_t m_next = 0;
    std::optional<CChannelSequence> m_sequence;
    bool m_fromStdin;
};

// ---- one station ------------------------------------------------------------

struct SOutcome {
    bool ok = false;
    std::optional<int> channel; // given by the plan
    std::string cause;          // "" when ok
    std::string message;        // the window's words for the failure
    bool partlyWritten = false; // failed after the write-down began
    bool planError = false;     // a malformed stdin row: the run ends with status 2
    // What the station took: {"setting","before","after"} for every
    // write-down step it confirmed that changed a value. A red station
    // stopped at step 7 still holds the six settings before it.
    Json changes = Json::array();
};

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

class CStationRun
{
public:
    CStationRun(CStationSession& session, CProductionSink& sink, CEvents& events,
                const SWriteOptions& options, const SWritePlan& plan, CRows& rows)
        : m_session(session), m_sink(sink), m_events(events), m_options(options), m_plan(plan),
          m_rows(rows)
    {
    }

    // Reads the station back, writes the profile with the station's
    // overrides and verifies.
    SOutcome Serve(int station)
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
        m_events.Emit("read", Json{{"station", station},
                                   {"settings", SettingsJson(record, family, version)}});

        SPlanRow row = m_rows.Current();
        if (m_rows.FromStdin()) {
            m_events.Emit("plan-wanted", Json{{"station", station}});
            std::optional<std::string> line = WaitStdinLine();
            if (!line) {
                out.cause = "stopped";
                out.message =
                    std::string(DialogueWords(kDialogueWriteDown)) + "已停止：未发送任何内容";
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

private:
    // Why the dialogue of `kind` failed, in the window's words.
    SOutcome& DialogueFailed(int kind, SOutcome& out)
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

    CStationSession& m_session;
    CProductionSink& m_sink;
    CEvents& m_events;
    const SWriteOptions& m_options;
    const SWritePlan& m_plan;
    CRows& m_rows;
    int m_station = 0;
    unsigned m_banners = 0;
};

Json OptionalInt(const std::optional<int>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json OptionalText(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

// The result line a person reads on stdout when there are no events.
std::string ResultLine(int station, const SOutcome& outcome)
{
    std::string line = "station " + std::to_string(station) + ": ";
    line += outcome.ok ? "ok" : "FAILED (" + outcome.cause + ")";
    if (outcome.channel)
        line += ", channel " + std::to_string(*outcome.channel);
    if (!outcome.ok)
        line += ": " + outcome.message;
    if (outcome.partlyWritten)
        line += " [partly written]";
    return line + "\n";
}

} // namespace

int RunProduction(const SWriteOptions& options, const SWritePlan& plan)
{
    CEvents events(options.events);
    CProductionSink sink(&events);
    CStopSignals stopSignals;
    CRows rows(plan);
    if (rows.FromStdin())
        StartStdinReader();
    CStationSession session(&sink);
    // A stop asked for from now on reaches the session's dialogues.
    g_stopLink.store(&session.Link());
    if (StopRequested())
        DialogueRequestStop(session.Link());
    struct SForgetLink {
        ~SForgetLink() { g_stopLink.store(nullptr); }
    } forgetLink;

    int served = 0;
    int failed = 0;
    auto end = [&](const char* reason, int status) {
        session.Close();
        events.Emit("end", Json{{"reason", reason}, {"served", served}, {"failed", failed}});
        LogPrint(kLogInfo, "Production run ended (%s): %d station(s) served, %d failed.", reason,
                 served, failed);
        if (status >= 0)
            return status;
        return failed > 0 ? static_cast<int>(kExitFailed) : static_cast<int>(kExitOk);
    };

    SOpenProblem why;
    if (int result = session.Open(options.connect, &why); result != kExitOk) {
        events.Emit("error",
                    Json{{"cause", "port"}, {"message", why.words}, {"failure", why.failure}});
        return end("error", result);
    }
    events.Emit("open", Json{{"port", session.PortPath()}});
    const bool simulated = session.Simulated() != nullptr;
    ConsoleMessage(simulated ? "模拟基站… A simulated station on " + session.PortPath() +
                                   " powers on by itself."
                             : "请打开基站电源… Please power on the base station on " +
                                   session.PortPath() + " now.");

    // Without --repeat the wait for the station is limited as for a single
    // write; with it a port may wait all day for the next station.
    std::optional<Clock::time_point> deadline;
    if (!options.repeat)
        deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.connect.waitSeconds));
    std::optional<Clock::time_point> simulatedSwap;

    CStationRun stationRun(session, sink, events, options, plan, rows);
    int station = 0;
    bool loggedIn = false;  // the current station has logged in
    unsigned announced = 0; // banners told as `station`
    unsigned handled = 0;   // banners whose login was served
    unsigned losses = 0;    // port losses handled
    for (;;) {
        std::optional<Clock::time_point> until = deadline;
        if (simulatedSwap && (!until || *simulatedSwap < *until))
            until = simulatedSwap;
        SLinkFacts facts = sink.WaitFor(
            [&](const SLinkFacts& f) {
                return f.banners > announced || f.losses > losses ||
                       (f.loginBanner == announced && announced > handled);
            },
            until);
        if (StopRequested()) {
            ConsoleMessage("Stopped.");
            return end("stopped", options.repeat ? -1 : static_cast<int>(kExitInterrupted));
        }
        if (facts.losses > losses) {
            losses = facts.losses;
            events.Emit("port-lost", Json{{"message", facts.lostWhy}});
            if (!options.repeat) {
                ConsoleMessage("The port went away before the station logged in.");
                return end("error", kExitPort);
            }
            ConsoleMessage("The port went away (" + facts.lostWhy +
                           "); opening it again once it is back…");
            bool open = false;
            while (!open && !StopRequested()) {
                open = session.Reopen();
                if (!open)
                    sink.WaitFor([](const SLinkFacts&) { return false; },
                                 Clock::now() + kReopenInterval);
            }
            if (!open) {
                ConsoleMessage("Stopped.");
                return end("stopped", -1);
            }
            losses = sink.Facts().losses;
            loggedIn = false;
            events.Emit("open", Json{{"port", session.PortPath()}});
            ConsoleMessage("The port is open again: waiting for a station.");
            continue;
        }
        if (facts.banners > announced) {
            announced = facts.banners;
            // A station that restarts before it logged in is still the same.
            if (station == 0 || loggedIn)
                ++station;
            loggedIn = false;
            simulatedSwap.reset();
            events.Emit("station", Json{{"station", station},
                                        {"family", FamilyName(facts.family)},
                                        {"version", facts.version}});
            continue;
        }
        if (facts.loginBanner == announced && announced > handled) {
            handled = announced;
            loggedIn = true;
            events.Emit("login", Json{{"station", station}});
            SOutcome outcome = stationRun.Serve(station);
            ++served;
            if (outcome.ok)
                rows.UseUp();
            else
                ++failed;
            const std::string changed = ChangesText(outcome.changes);
            LogPrint(outcome.ok ? kLogInfo : kLogWarning, "Station %d: %s%s%s%s%s", station,
                     outcome.ok ? "ok" : outcome.cause.c_str(), outcome.ok ? "" : ": ",
                     outcome.message.c_str(),
                     changed.empty() ? "" : "; changed: ", changed.c_str());
            events.Emit("result", Json{{"station", station},
                                       {"ok", outcome.ok},
                                       {"channel", OptionalInt(outcome.channel)},
                                       {"cause", OptionalText(outcome.cause)},
                                       {"message", OptionalText(outcome.message)},
                                       {"partlyWritten", outcome.partlyWritten},
                                       {"changes", outcome.changes}});
            if (!events.Enabled())
                ConsoleResult(ResultLine(station, outcome));
            if (outcome.planError)
                return end("error", kExitUsage);
            if (StopRequested()) {
                ConsoleMessage("Stopped.");
                return end("stopped", -1);
            }
            if (!options.repeat)
                return end("done", -1);
            if (rows.UsedUp()) {
                ConsoleMessage("Every row of the plan is used: the run is done.");
                return end("plan-used-up", -1);
            }
            if (simulated)
                simulatedSwap = Clock::now() + kSimulatedSwap;
            // A port that went away under the station is told next, and its
            // `open` again stands for the wait.
            if (sink.Facts().losses > losses)
                continue;
            events.Emit("waiting");
            ConsoleMessage("请更换基站… Swap in the next station and power it on.");
            continue;
        }
        if (simulatedSwap && Clock::now() >= *simulatedSwap) {
            simulatedSwap.reset();
            session.Simulated()->Restart();
            continue;
        }
        if (deadline && Clock::now() >= *deadline) {
            const std::string wait = std::to_string(static_cast<int>(options.connect.waitSeconds));
            std::string message = facts.banners > 0 ? "基站已启动，但未在 " + wait + " 秒内确认登录"
                                                    : "未在 " + wait + " 秒内检测到基站启动";
            ConsoleMessage(facts.banners > 0 ? "The station started but did not confirm the login."
                                             : "No station started on " + session.PortPath() +
                                                   ": is it connected and powered on?");
            events.Emit("error", Json{{"cause", "no-login"}, {"message", message}});
            return end("error", kExitNoLogin);
        }
    }
}

} // namespace qlx::cli
