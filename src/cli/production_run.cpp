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
#include "cli/messages.h"
#include "cli/production_sink.h"
#include "cli/production_stop.h"
#include "cli/station_run.h"
#include "diag/log.h"
#include "sim/sim_station.h"
#include "station_profile/profile.h"

#include <chrono>

namespace qlx::cli
{

using profile::ECause;
using profile::EEndReason;
using profile::EEvent;
using profile::SEvent;

namespace
{

// How often a lost port is tried again.
constexpr auto kReopenInterval = std::chrono::milliseconds(1000);
// --simulate --repeat: the next simulated station powers on this long after
// a result, as if the technician had swapped it.
constexpr auto kSimulatedSwap = std::chrono::milliseconds(1500);

// An event without a station.
SEvent Event(EEvent kind)
{
    SEvent event;
    event.kind = kind;
    return event;
}

// "station 2: FAILED (no-answer), channel 21: … [partly written]": the
// result line a person reads on stdout when there are no events, and
// (capitalised) the station's line in the log.
std::string ResultText(const SEvent& result, const char* station)
{
    std::string line = station + std::to_string(result.station) + ": ";
    line += result.ok ? "ok" : "FAILED (" + std::string(profile::CauseName(result.cause)) + ")";
    if (result.channel)
        line += ", channel " + std::to_string(*result.channel);
    if (!result.ok)
        line += ": " + ResultMessage(result);
    if (result.partlyWritten)
        line += " [partly written]";
    return line;
}

std::string ResultLine(const SEvent& result)
{
    return ResultText(result, "station ") + "\n";
}

std::string LogResultLine(const SEvent& result)
{
    return ResultText(result, "Station ");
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
    auto end = [&](EEndReason reason, int status) {
        session.Close();
        SEvent last = Event(EEvent::kEnd);
        last.reason = reason;
        last.served = served;
        last.failed = failed;
        events.Emit(last);
        LogPrint(kLogInfo, "Production run ended (%s): %d station(s) served, %d failed.",
                 profile::EndReasonName(reason), served, failed);
        if (status >= 0)
            return status;
        return failed > 0 ? static_cast<int>(kExitFailed) : static_cast<int>(kExitOk);
    };

    SOpenProblem why;
    if (int result = session.Open(options.connect, &why); result != kExitOk) {
        SEvent error = Event(EEvent::kError);
        error.cause = why.simulator ? ECause::kSimulator : ECause::kPort;
        error.port = why.port;
        error.failure = why.failure.cause;
        error.system = why.failure.systemText;
        events.Emit(error);
        return end(EEndReason::kError, result);
    }
    SEvent opened = Event(EEvent::kOpen);
    opened.port = session.PortPath();
    events.Emit(opened);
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
            return end(EEndReason::kStopped,
                       options.repeat ? -1 : static_cast<int>(kExitInterrupted));
        }
        if (facts.losses > losses) {
            losses = facts.losses;
            SEvent lost = Event(EEvent::kPortLost);
            lost.system = facts.lostWhy;
            events.Emit(lost);
            if (!options.repeat) {
                ConsoleMessage("The port went away before the station logged in.");
                return end(EEndReason::kError, kExitPort);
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
                return end(EEndReason::kStopped, -1);
            }
            // The station numbers go on: a station served before the loss
            // keeps its number to itself, and the next one gets a new one
            // (one announced but not yet logged in is still the same).
            losses = sink.Facts().losses;
            SEvent reopened = Event(EEvent::kOpen);
            reopened.port = session.PortPath();
            events.Emit(reopened);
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
            SEvent powered = Event(EEvent::kStation);
            powered.station = station;
            powered.family = profile::FamilyName(facts.family);
            powered.version = facts.version;
            events.Emit(powered);
            continue;
        }
        if (facts.loginBanner == announced && announced > handled) {
            handled = announced;
            loggedIn = true;
            SEvent login = Event(EEvent::kLogin);
            login.station = station;
            events.Emit(login);
            const SOutcome outcome = stationRun.Serve(station);
            const SEvent& result = outcome.result;
            ++served;
            failed += result.ok ? 0 : 1;
            // A station lost after "set 4 20" may hold 20: its row is spent
            // as a green station's is.
            if (profile::ChannelWentIn(result))
                rows.UseUp();
            const std::string changed = ChangesText(result.changes);
            LogPrint(result.ok ? kLogInfo : kLogWarning, "%s%s%s", LogResultLine(result).c_str(),
                     changed.empty() ? "" : "; changed: ", changed.c_str());
            events.Emit(result);
            if (!events.Enabled())
                ConsoleResult(ResultLine(result));
            if (outcome.planError)
                return end(EEndReason::kError, kExitUsage);
            if (StopRequested()) {
                ConsoleMessage("Stopped.");
                return end(EEndReason::kStopped, -1);
            }
            if (!options.repeat)
                return end(EEndReason::kDone, -1);
            if (rows.UsedUp()) {
                ConsoleMessage("Every row of the plan is used: the run is done.");
                return end(EEndReason::kPlanUsedUp, -1);
            }
            if (simulated)
                simulatedSwap = Clock::now() + kSimulatedSwap;
            // A port that went away under the station is told next, and its
            // `open` again stands for the wait.
            if (sink.Facts().losses > losses)
                continue;
            events.Emit(Event(EEvent::kWaiting));
            ConsoleMessage("请更换基站… Swap in the next station and power it on.");
            continue;
        }
        if (simulatedSwap && Clock::now() >= *simulatedSwap) {
            simulatedSwap.reset();
            session.Simulated()->Restart();
            continue;
        }
        if (deadline && Clock::now() >= *deadline) {
            ConsoleMessage(facts.banners > 0 ? "The station started but did not confirm the login."
                                             : "No station started on " + session.PortPath() +
                                                   ": is it connected and powered on?");
            SEvent error = Event(EEvent::kError);
            error.cause = ECause::kNoLogin;
            error.bannerSeen = facts.banners > 0;
            error.waitSeconds = static_cast<int>(options.connect.waitSeconds);
            events.Emit(error);
            return end(EEndReason::kError, kExitNoLogin);
        }
    }
}

} // namespace qlx::cli