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
#include "cli/event_writer.h"
#include "cli/exit_codes.h"
#include "cli/production_sink.h"
#include "cli/production_stop.h"
#include "cli/station_run.h"
#include "diag/log.h"
#include "sim/sim_station.h"

#include <chrono>

namespace qlx::cli
{

namespace
{

// How often a lost port is tried again.
constexpr auto kReopenInterval = std::chrono::milliseconds(1000);
// --simulate --repeat: the next simulated station powers on this long after
// a result, as if the technician had swapped it.
constexpr auto kSimulatedSwap = std::chrono::milliseconds(1500);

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
    const CStopReaches stopReaches(session.Link());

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