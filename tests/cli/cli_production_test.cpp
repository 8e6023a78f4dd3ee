// qlxbs-cli write in production runs: the event stream the window's batch
// page reads, station after station on one port, stops at step boundaries,
// plans and their rows, and a port that goes away and comes back.
#include "cli_test_support.h"

#include "pages/production_words.h"
#include "station_profile/production_events.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace qlx::clitest
{
namespace
{

using Json = nlohmann::json;

// What the window's batch page shows for an event: the worker sends codes,
// the window words them.
std::string WindowWords(const Json& event)
{
    const profile::SEvent decoded = profile::DecodeEvent(event.dump());
    return decoded.kind == profile::EEvent::kError ? pages::ErrorWords(decoded)
                                                   : pages::ResultFailureWords(decoded);
}

// Every stdout line must be one JSON object whose first keys are "event" and
// "time" ("HH:MM:SS"); returns them in order.
std::vector<Json> ParseEvents(const std::string& out)
{
    std::vector<Json> events;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "unterminated last line: " << out.substr(start);
        if (end == std::string::npos)
            break;
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        nlohmann::ordered_json event = nlohmann::ordered_json::parse(line, nullptr, false);
        EXPECT_TRUE(event.is_object()) << line;
        if (!event.is_object())
            continue;
        auto key = event.begin();
        EXPECT_EQ(key.key(), "event") << line;
        ++key;
        EXPECT_TRUE(key != event.end() && key.key() == "time" && key->is_string() &&
                    key->get<std::string>().size() == 8)
            << line;
        events.push_back(Json::parse(line));
    }
    return events;
}

// The event names, a step counted as "step×N" per run of steps of one dialogue.
std::vector<std::string> Sequence(const std::vector<Json>& events)
{
    std::vector<std::string> names;
    int steps = 0;
    std::string dialogue;
    auto flush = [&] {
        if (steps > 0)
            names.push_back("step×" + std::to_string(steps) + " " + dialogue);
        steps = 0;
    };
    for (const Json& event : events) {
        if (event["event"] == "step" && (steps == 0 || event["dialogue"] == dialogue)) {
            dialogue = event["dialogue"];
            ++steps;
            continue;
        }
        flush();
        if (event["event"] == "step") {
            dialogue = event["dialogue"];
            steps = 1;
            continue;
        }
        names.push_back(event["event"]);
    }
    flush();
    return names;
}

std::vector<Json> OfKind(const std::vector<Json>& events, const std::string& kind)
{
    std::vector<Json> found;
    for (const Json& event : events)
        if (event["event"] == kind)
            found.push_back(event);
    return found;
}

// True once stdout holds `count` events of `kind`.
std::function<bool(const std::string&)> Seen(const std::string& kind, int count = 1)
{
    const std::string needle = "{\"event\":\"" + kind + "\"";
    return [needle, count](const std::string& out) {
        int found = 0;
        for (size_t at = out.find(needle); at != std::string::npos; at = out.find(needle, at + 1))
            ++found;
        return found >= count;
    };
}

class CliProductionTest : public CliTest
{
protected:
    // "--log-dir <tmp> [--fast-link] write --port <port> --profile <p> --events", then `more`.
    std::vector<std::string> RunArgs(const std::string& port, const std::vector<std::string>& more,
                                     bool fast = true)
    {
        std::vector<std::string> args = {"--log-dir", m_dir};
        if (fast)
            args.push_back("--fast-link");
        const std::string profile = WriteFile("profile.json", R"({"sceneLevel": 3})");
        for (std::string arg :
             {"write", "--port", port.c_str(), "--profile", profile.c_str(), "--events"})
            args.push_back(arg);
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST_F(CliProductionTest, GoodStationGivesTheDocumentedSequenceAndStdinEndStops)
{
    auto station = StartStation();
    CCliProcess worker;
    ASSERT_TRUE(worker.Start(
        RunArgs(station->DevicePath(), {"--verify", "--repeat", "--plan", "-"}), "", true));
    ASSERT_TRUE(worker.WaitOutput(Seen("plan-wanted"), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.WriteStdin("7,4444\n");
    ASSERT_TRUE(worker.WaitOutput(Seen("waiting"), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.CloseStdin(); // the window went away: the waiting worker ends at once
    SCliRun run = worker.Finish(kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    std::vector<Json> events = ParseEvents(run.out);
    const std::vector<std::string> expected = {
        "open",        "station",       "login",   "step×12 read",   "read",
        "plan-wanted", "step×12 write", "written", "step×12 verify", "verify",
        "result",      "waiting",       "end"};
    EXPECT_EQ(Sequence(events), expected) << run.out;
    ASSERT_EQ(events.size(), 3u + 12 + 2 + 12 + 1 + 12 + 4);

    EXPECT_EQ(events[0]["port"], station->DevicePath());
    EXPECT_EQ(events[1]["family"], "QLX-BS");
    EXPECT_EQ(events[1]["version"], 2334);
    EXPECT_EQ(events[3]["setting"], "channel");
    EXPECT_EQ(events[3]["steps"], 12);
    EXPECT_EQ(events[15]["settings"]["channel"], 12); // read: the station's own values
    const Json written = OfKind(events, "written").at(0);
    EXPECT_EQ(written["settings"]["channel"], 7);
    const Json changes =
        Json::array({{{"setting", "channel"}, {"before", 12}, {"after", 7}},
                     {{"setting", "sceneLevel"}, {"before", 1}, {"after", 3}},
                     {{"setting", "password"}, {"before", 123456}, {"after", 4444}}});
    EXPECT_EQ(written["changes"].size(), 3u);
    for (const Json& change : changes)
        EXPECT_NE(std::find(written["changes"].begin(), written["changes"].end(), change),
                  written["changes"].end())
            << change;
    EXPECT_EQ(OfKind(events, "verify").at(0)["ok"], true);
    const Json result = OfKind(events, "result").at(0);
    // `changes` on the result: what the station took, as the written event said.
    EXPECT_EQ(result, (Json{{"event", "result"},
                            {"time", result["time"]},
                            {"station", 1},
                            {"ok", true},
                            {"channel", 7},
                            {"cause", nullptr},
                            {"partlyWritten", false},
                            {"changes", written["changes"]}}));
    const Json end = events.back();
    EXPECT_EQ(end["reason"], "stopped");
    EXPECT_EQ(end["served"], 1);
    EXPECT_EQ(end["failed"], 0);
    EXPECT_EQ(station->Values().channel, 7);
    EXPECT_EQ(station->Values().password, 4444);
}

// Two stations one after the other on one port, at the real link timings:
// the technician swaps the station (a restart of the simulated one) after
// the first result.
TEST_F(CliProductionTest, RepeatServesStationAfterStationWithConsecutiveChannels)
{
    auto station = StartStation();
    CCliProcess worker;
    ASSERT_TRUE(worker.Start(RunArgs(
        station->DevicePath(), {"--repeat", "--channel-from", "5", "--channel-skip", "6"}, false)));
    ASSERT_TRUE(worker.WaitOutput(Seen("waiting"), kRealRunTimeoutMs)) << worker.OutSoFar();
    EXPECT_EQ(station->Values().channel, 5);
    station->Restart();
    ASSERT_TRUE(worker.WaitOutput(Seen("waiting", 2), kRealRunTimeoutMs)) << worker.OutSoFar();
    worker.Signal(SIGTERM);
    SCliRun run = worker.Finish(kRealRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["station"], 1);
    EXPECT_EQ(results[0]["channel"], 5);
    EXPECT_EQ(results[1]["station"], 2);
    EXPECT_EQ(results[1]["channel"], 7); // 6 is skipped
    EXPECT_EQ(OfKind(events, "station").size(), 2u);
    EXPECT_EQ(OfKind(events, "open").size(), 1u);
    EXPECT_EQ(events.back()["reason"], "stopped");
    EXPECT_EQ(events.back()["served"], 2);
    EXPECT_EQ(station->Values().channel, 7);
}

struct SFailureCase {
    const char* what;
    sim::SimOptions station;
    std::string cause;
    bool partlyWritten;
    std::string messageHas;
    // The settings the result lists as taken (the profile sets sceneLevel 3,
    // the plan channel 5; the password stays).
    std::vector<std::string> changed;
};

std::vector<std::string> ChangedSettings(const Json& result)
{
    std::vector<std::string> names;
    for (const Json& change : result["changes"])
        names.push_back(change["setting"]);
    return names;
}

// How a red station is reported, one failing station each.
TEST_F(CliProductionTest, FailedStationGivesARedResultWithItsCause)
{
    std::vector<SFailureCase> cases;
    {
        SFailureCase c{"sets acknowledged, old values kept", {}, "verify", true,
                       "校验不符：频道 写入 5，读回 12",     {}};
        c.station.ignoreSets = true;
        cases.push_back(c);
    }
    {
        // Steps 1 and 2 went in; the third was sent but never confirmed.
        SFailureCase c{"no answer to the scene level's set", {},         "no-answer", true,
                       "写入失败：第 3/12 步（场景声等级）", {"channel"}};
        c.station.silentParams = {12};
        c.station.customReplies = {{"get 12", "scene level is 1\r\n"}};
        cases.push_back(c);
    }
    {
        // 15 commands answered: the read-back's 12 and three set lines.
        SFailureCase c{"hangs up mid write-down", {}, "port-lost", true, "第 4/12 步",
                       {"channel", "sceneLevel"}};
        c.station.hangUpAfterCommands = 15;
        cases.push_back(c);
    }
    {
        SFailureCase c{
            "reports a value it cannot be set to", {}, "out-of-range", false, "功率调节 9", {}};
        c.station.values.powerLevel = 9;
        cases.push_back(c);
    }
    {
        // The read-back reaches its end, but the power level is not known.
        SFailureCase c{"reply without the power level's value",
                       {},
                       "unread",
                       false,
                       "基站未能读出功率调节",
                       {}};
        c.station.customReplies = {{"get 110", "power level 2\r\n"}};
        cases.push_back(c);
    }
    {
        // The verify's read-back: the station is written, the check failed.
        SFailureCase c{"hangs up when the verify begins",
                       {},
                       "port-lost",
                       true,
                       "校验读取失败：第 1/12 步（频道），端口已断开",
                       {"channel", "sceneLevel"}};
        c.station.hangUpAfterCommands = 24; // 12 get and 12 set lines answered
        cases.push_back(c);
    }
    for (const SFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto station = StartStation(c.station);
        SCliRun run = RunCli(RunArgs(station->DevicePath(), {"--verify", "--channel-from", "5"}),
                             kFastRunTimeoutMs);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        std::vector<Json> events = ParseEvents(run.out);
        std::vector<Json> results = OfKind(events, "result");
        ASSERT_EQ(results.size(), 1u) << run.out;
        EXPECT_EQ(results[0]["ok"], false);
        EXPECT_EQ(results[0]["cause"], c.cause) << run.out;
        EXPECT_EQ(results[0]["partlyWritten"], c.partlyWritten) << run.out;
        EXPECT_NE(WindowWords(results[0]).find(c.messageHas), std::string::npos)
            << WindowWords(results[0]);
        EXPECT_EQ(results[0]["channel"], 5);
        EXPECT_EQ(ChangedSettings(results[0]), c.changed) << results[0];
        EXPECT_EQ(events.back()["event"], "end");
        EXPECT_EQ(events.back()["failed"], 1);
        if (c.cause == "verify") {
            const Json verify = OfKind(events, "verify").at(0);
            EXPECT_EQ(verify["ok"], false);
            EXPECT_NE(std::find(verify["differences"].begin(), verify["differences"].end(),
                                Json{{"setting", "channel"}, {"written", 5}, {"read", 12}}),
                      verify["differences"].end())
                << verify;
        }
        if (!c.partlyWritten) {
            EXPECT_FALSE(HasSetLine(*station));
        }
    }
}

// SIGTERM mid write-down, at the real timings: the line under way is
// answered, no further line goes, the station is reported partly written.
TEST_F(CliProductionTest, SigtermMidWriteDownStopsAtAStepBoundary)
{
    auto station = StartStation();
    CCliProcess worker;
    ASSERT_TRUE(
        worker.Start(RunArgs(station->DevicePath(), {"--repeat", "--channel-from", "5"}, false)));
    ASSERT_TRUE(worker.WaitOutput(
        [](const std::string& out) {
            return out.find("\"dialogue\":\"write\",\"step\":3,") != std::string::npos;
        },
        kRealRunTimeoutMs))
        << worker.OutSoFar();
    worker.Signal(SIGTERM);
    SCliRun run = worker.Finish(kRealRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;

    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 1u) << run.out;
    EXPECT_EQ(results[0]["cause"], "stopped");
    EXPECT_EQ(results[0]["partlyWritten"], true);
    EXPECT_EQ(events.back()["reason"], "stopped");
    EXPECT_TRUE(OfKind(events, "written").empty());

    int lastStep = 0;
    for (const Json& step : OfKind(events, "step"))
        if (step["dialogue"] == "write")
            lastStep = step["step"];
    int setLines = 0;
    for (const sim::SimLine& line : station->ReceivedLines())
        setLines += line.text.rfind("set ", 0) == 0 ? 1 : 0;
    EXPECT_GE(lastStep, 3);
    EXPECT_EQ(setLines, lastStep); // every step announced was sent, nothing after
    // Those steps went in: the red result says what they changed.
    const Json changes = results[0]["changes"];
    ASSERT_GE(changes.size(), 2u) << results[0];
    EXPECT_EQ(changes[0], (Json{{"setting", "channel"}, {"before", 12}, {"after", 5}}));
    EXPECT_EQ(changes[1], (Json{{"setting", "sceneLevel"}, {"before", 1}, {"after", 3}}));
    const std::string bytes = station->ReceivedBytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n'); // never half a line
}

// The station read back is swapped (or restarts) while its row is awaited:
// it logs in again by itself, so without a check the row would go to the new
// station unread and the old one would be reported written.
TEST_F(CliProductionTest, StationSwappedWhileItsRowIsAwaitedIsNotWritten)
{
    auto station = StartStation();
    CCliProcess worker;
    ASSERT_TRUE(worker.Start(
        RunArgs(station->DevicePath(), {"--verify", "--repeat", "--plan", "-"}), "", true));
    ASSERT_TRUE(worker.WaitOutput(Seen("plan-wanted"), kFastRunTimeoutMs)) << worker.OutSoFar();
    // The new station is there and logged in (the core answers a banner by
    // itself) before the row comes.
    const auto logins = [&] {
        int count = 0;
        for (const sim::SimLine& line : station->ReceivedLines())
            count += line.text.find(" admin ") != std::string::npos ? 1 : 0;
        return count;
    };
    station->Restart();
    const auto restartedAt = std::chrono::steady_clock::now();
    while ((logins() < 2 || !station->LoggedIn()) &&
           std::chrono::steady_clock::now() - restartedAt < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(logins(), 2);
    worker.WriteStdin("7\n"); // meant for the station read, which is gone
    ASSERT_TRUE(worker.WaitOutput(Seen("plan-wanted", 2), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.WriteStdin("7\n"); // the new station's own, after its own read-back
    ASSERT_TRUE(worker.WaitOutput(Seen("waiting", 2), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.CloseStdin();
    SCliRun run = worker.Finish(kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err; // the first station is red

    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["station"], 1);
    EXPECT_EQ(results[0]["ok"], false);
    EXPECT_EQ(results[0]["cause"], "swapped");
    EXPECT_EQ(results[0]["channel"], nullptr); // the row goes back
    EXPECT_EQ(results[0]["partlyWritten"], false);
    EXPECT_EQ(results[0]["changes"], Json::array());
    EXPECT_EQ(results[1]["station"], 2);
    EXPECT_EQ(results[1]["ok"], true);
    EXPECT_EQ(results[1]["channel"], 7);
    EXPECT_EQ(OfKind(events, "read").size(), 2u); // each station read back
    EXPECT_EQ(OfKind(events, "written").size(), 1u);

    // After the restart the station was read before anything was set.
    int gets = 0;
    int sets = 0;
    bool setBeforeRead = false;
    for (const sim::SimLine& line : station->ReceivedLines()) {
        if (line.text.rfind("get ", 0) == 0)
            ++gets;
        if (line.text.rfind("set ", 0) == 0) {
            setBeforeRead = setBeforeRead || gets < 24;
            ++sets;
        }
    }
    EXPECT_FALSE(setBeforeRead);
    EXPECT_EQ(sets, 12); // written once
    EXPECT_EQ(station->Values().channel, 7);
}

// "finish" on stdin: a station in its write-down is written and verified to
// the end, then the worker stops; one waiting for its row, or a worker
// waiting for a station, stops at once and nothing is written.
TEST_F(CliProductionTest, FinishCompletesTheStationBeingWrittenAndStopsTheRest)
{
    struct SCase {
        const char* what;
        const char* waitFor; // what stdout shows before "finish" is sent
        bool poweredOn;
        bool sendRow;
        int results;
        bool ok;
        int sets;
    } cases[] = {
        {"in the write-down", "\"dialogue\":\"write\",\"step\":3,", true, true, 1, true, 12},
        {"waiting for its row", "{\"event\":\"plan-wanted\"", true, false, 1, false, 0},
        {"waiting for a station", "{\"event\":\"open\"", false, false, 0, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimOptions options;
        options.replyDelayMs = 60; // long enough to send "finish" mid write-down
        if (!c.poweredOn)
            options.powerOnDelayMs = 600000;
        auto station = StartStation(options);
        CCliProcess worker;
        ASSERT_TRUE(worker.Start(
            RunArgs(station->DevicePath(), {"--verify", "--repeat", "--plan", "-"}), "", true));
        if (c.poweredOn) {
            ASSERT_TRUE(worker.WaitOutput(Seen("plan-wanted"), kFastRunTimeoutMs))
                << worker.OutSoFar();
        }
        if (c.sendRow)
            worker.WriteStdin("5\n");
        const std::string needle = c.waitFor;
        ASSERT_TRUE(worker.WaitOutput(
            [&](const std::string& out) { return out.find(needle) != std::string::npos; },
            kFastRunTimeoutMs))
            << worker.OutSoFar();
        worker.WriteStdin("finish\n");
        SCliRun run = worker.Finish(kFastRunTimeoutMs);
        EXPECT_EQ(run.exitCode, c.ok || c.results == 0 ? 0 : 1) << run.err;
        std::vector<Json> events = ParseEvents(run.out);
        std::vector<Json> results = OfKind(events, "result");
        ASSERT_EQ(results.size(), static_cast<size_t>(c.results)) << run.out;
        if (c.results > 0) {
            EXPECT_EQ(results[0]["ok"], c.ok) << results[0];
            EXPECT_EQ(results[0]["partlyWritten"], false) << results[0];
            EXPECT_EQ(results[0]["cause"], c.ok ? Json(nullptr) : Json("stopped")) << results[0];
        }
        EXPECT_EQ(OfKind(events, "verify").size(), c.ok ? 1u : 0u);
        EXPECT_EQ(events.back()["event"], "end");
        EXPECT_EQ(events.back()["reason"], "stopped");
        int sets = 0;
        for (const sim::SimLine& line : station->ReceivedLines())
            sets += line.text.rfind("set ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(sets, c.sets);
    }
}

TEST_F(CliProductionTest, MalformedPlanIsRefusedBeforeAnythingIsSent)
{
    auto station = StartStation();
    const std::string plan = WriteFile("plan.csv", "Channel,Password\n5,1111\n\n91,2222\n");
    SCliRun run =
        RunCli(RunArgs(station->DevicePath(), {"--repeat", "--plan", plan}), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("plan.csv"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 4"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(station->ReceivedBytes(), ""); // the port was never opened
}

// A plan file whose rows without a channel take the profile's, so that two
// stations would share it: refused with the rows' lines before the port is
// opened, unless the user says it is meant; the station then shows the
// channel it was given.
TEST_F(CliProductionTest, PlanGivingOneChannelTwiceIsRefusedUnlessAllowed)
{
    const std::string profile = WriteFile("shared.json", R"({"channel": 21, "sceneLevel": 3})");
    const std::string plan = WriteFile("plan.csv", "channel,password\n,1111\n22\n,2222\n");
    auto station = StartStation();
    std::vector<std::string> args = {
        "--log-dir", m_dir,   "--fast-link", "write",  "--port", station->DevicePath(),
        "--profile", profile, "--events",    "--plan", plan};
    SCliRun refused = RunCli(args, kFastRunTimeoutMs);
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("channel 21 on lines 2, 4"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--allow-shared-channels"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(station->ReceivedBytes(), ""); // the port was never opened

    args.push_back("--allow-shared-channels");
    SCliRun run = RunCli(args, kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Json> results = OfKind(ParseEvents(run.out), "result");
    ASSERT_EQ(results.size(), 1u) << run.out;
    EXPECT_EQ(results[0]["ok"], true);
    EXPECT_EQ(results[0]["channel"], 21) << "the channel the station was given";
    EXPECT_EQ(station->Values().channel, 21);
    EXPECT_EQ(station->Values().password, 1111);
}

TEST_F(CliProductionTest, PortThatCannotBeOpenedIsAnErrorEventInTheWindowsWords)
{
    SCliRun run = RunCli(RunArgs("/dev/ttyQLXBS-absent", {"--repeat", "--channel-from", "5"}),
                         kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    std::vector<Json> events = ParseEvents(run.out);
    ASSERT_EQ(Sequence(events), (std::vector<std::string>{"error", "end"})) << run.out;
    EXPECT_EQ(events[0]["cause"], "port");
    EXPECT_EQ(events[0]["failure"], "no-such-port");
    EXPECT_EQ(WindowWords(events[0]), "端口打开失败：/dev/ttyQLXBS-absent：没有这个端口");
    EXPECT_EQ(events[1]["reason"], "error");
    EXPECT_NE(run.err.find("qlxbs-cli ports"), std::string::npos) << run.err; // advice: stderr
}

TEST_F(CliProductionTest, MalformedStdinRowFailsThatStationAndEndsWithStatus2)
{
    auto station = StartStation();
    CCliProcess worker;
    ASSERT_TRUE(
        worker.Start(RunArgs(station->DevicePath(), {"--repeat", "--plan", "-"}), "", true));
    ASSERT_TRUE(worker.WaitOutput(Seen("plan-wanted"), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.WriteStdin("5,6,7\n");
    SCliRun run = worker.Finish(kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 1u) << run.out;
    EXPECT_EQ(results[0]["cause"], "plan");
    EXPECT_EQ(results[0]["partlyWritten"], false);
    EXPECT_EQ(events.back()["reason"], "error");
    EXPECT_FALSE(HasSetLine(*station));
}

// A station that restarts mid write-down may hold its row's channel (it took
// "set 4 5" before it restarted): its row is spent, and the restarted station
// (the next one) gets the next row; the plan used up by a green station ends
// the run.
TEST_F(CliProductionTest, StationRestartedMidWriteSpendsItsRowAndAUsedUpPlanEndsTheRun)
{
    sim::SimOptions options;
    options.restartAfterCommands = 14; // two set lines into the first write-down
    options.powerOnDelayMs = 100;
    auto station = StartStation(options);
    const std::string plan = WriteFile("plan.csv", "5,1111\n6,2222\n");
    SCliRun run =
        RunCli(RunArgs(station->DevicePath(), {"--repeat", "--plan", plan}), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err; // one station was red
    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["ok"], false);
    EXPECT_EQ(results[0]["cause"], "restarted");
    EXPECT_EQ(results[0]["channel"], 5);
    EXPECT_EQ(results[0]["partlyWritten"], true);
    EXPECT_EQ(results[1]["ok"], true);
    EXPECT_EQ(results[1]["station"], 2);
    EXPECT_EQ(results[1]["channel"], 6);
    EXPECT_EQ(events.back()["reason"], "plan-used-up");
    EXPECT_EQ(events.back()["served"], 2);
    EXPECT_EQ(station->Values().channel, 6);
    EXPECT_EQ(station->Values().password, 2222);
}

// The port goes away under --repeat (the adapter is pulled: the station hangs
// up) and comes back as another pseudo-terminal behind the same name. The
// station lost in its read-back was never written: its channel goes to the
// next one, which gets a number of its own in the events and the log.
TEST_F(CliProductionTest, LostPortIsOpenedAgainAndTheRunGoesOn)
{
    sim::SimOptions gone;
    gone.hangUpAfterCommands = 3;
    auto first = StartStation(gone);
    const std::string link = m_dir + "/ttyQLX";
    ASSERT_EQ(symlink(first->DevicePath().c_str(), link.c_str()), 0);
    CCliProcess worker;
    ASSERT_TRUE(worker.Start(RunArgs(link, {"--repeat", "--channel-from", "5"})));
    ASSERT_TRUE(worker.WaitOutput(Seen("port-lost"), kFastRunTimeoutMs)) << worker.OutSoFar();

    auto second = StartStation();
    const std::string tmp = link + ".new";
    ASSERT_EQ(symlink(second->DevicePath().c_str(), tmp.c_str()), 0);
    std::filesystem::rename(tmp, link);
    ASSERT_TRUE(worker.WaitOutput(Seen("result", 2), kFastRunTimeoutMs)) << worker.OutSoFar();
    worker.Signal(SIGINT);
    SCliRun run = worker.Finish(kFastRunTimeoutMs);

    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["cause"], "port-lost");
    EXPECT_EQ(results[0]["partlyWritten"], false);
    EXPECT_EQ(results[1]["ok"], true);
    EXPECT_EQ(results[1]["channel"], 5); // the lost station's channel went to the next one
    EXPECT_EQ(OfKind(events, "open").size(), 2u);
    EXPECT_EQ(events.back()["reason"], "stopped");
    EXPECT_EQ(second->Values().channel, 5);

    std::vector<int> numbers;
    for (const Json& event : events)
        if (event.contains("station"))
            numbers.push_back(event["station"]);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 2) << run.out;
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << run.out;
    EXPECT_EQ(results[0]["station"], 1);
    EXPECT_EQ(results[1]["station"], 2);
    int logged = 0;
    for (const std::string& line : LogLines()) {
        logged += line.find("Station 1: FAILED (port-lost), channel 5") != std::string::npos;
        logged += line.find("Station 2: ok, channel 5") != std::string::npos;
    }
    EXPECT_EQ(logged, 2);
}

// A production run without hardware: the simulated station powers on again
// after each result; the channels run out past 90.
TEST_F(CliProductionTest, SimulatedStationsFollowOneAnotherUntilTheChannelsRunOut)
{
    const std::string profile = WriteFile("profile.json", R"({"sceneLevel": 3})");
    SCliRun run = RunCli({"--log-dir", m_dir, "--fast-link", "write", "--simulate", "QLX-BS:2334",
                          "--repeat", "--channel-from", "89", "--events", "--profile", profile},
                         kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Json> events = ParseEvents(run.out);
    std::vector<Json> results = OfKind(events, "result");
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_EQ(results[0]["channel"], 89);
    EXPECT_EQ(results[1]["channel"], 90);
    EXPECT_EQ(results[1]["ok"], true);
    EXPECT_EQ(events.back()["reason"], "plan-used-up");
}

} // namespace
} // namespace qlx::clitest
