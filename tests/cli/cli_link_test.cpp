// qlxbs-cli on the link: script replay, ports it cannot use, a station that
// stays off, several stations at once, and the real link timings.
#include "cli_test_support.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

namespace qlx::clitest
{
namespace
{

// Each text in stdoutHas must occur somewhere in stdout; their order is not checked.
struct SImportCase {
    const char* what;
    std::string script; // "" = a file that does not exist
    int exitCode;
    std::vector<std::string> stdoutHas;
};

TEST_F(CliTest, ImportExitStatusFollowsThePairsOutcome)
{
    // A script is made of pairs, a write line and the read line expected in answer. In the second
    // case the first pair fails and the next one still runs and succeeds, yet the exit status is
    // 1: one failed pair decides it. A script that begins with a read line has no pair to start
    // from and is refused.
    const std::vector<SImportCase> cases = {
        {"every pair passes",
         "write set 4 5\nread channel to\nwrite get 1\nread password is\n",
         0,
         {"配置成功----write set 4 5\n", "配置成功----write get 1\n"}},
        {"a pair fails",
         "write get 4\nread channel to\nwrite set 4 6\nread channel to\n",
         1,
         {"配置失败----write get 4\n", "配置成功----write set 4 6\n"}},
        {"the script is malformed", "read channel to\n", 1, {"文件错误，重新选择\n"}},
        {"the script is missing", "", 1, {}},
    };
    for (const SImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new station for each case keeps values set by one script from reaching the next, and
        // makes the check for no received bytes meaningful.
        auto station = StartStation();
        // The missing script is a path in the test folder that is never written.
        std::string path =
            c.script.empty() ? m_dir + "/missing.txt" : WriteFile("script.txt", c.script);
        SCliRun run = RunCli(FastArgs("import", station->DevicePath(), {path}), kFastRunTimeoutMs);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& text : c.stdoutHas)
            EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
        // Outcomes are results: stdout holds them and nothing of the login.
        EXPECT_EQ(run.out.find("连接成功"), std::string::npos) << run.out;
        if (c.script.empty()) { // refused before the port was opened
            EXPECT_EQ(station->ReceivedBytes(), "");
        }
    }
}

TEST_F(CliTest, PortsThatCannotBeUsedEndWithStatus3)
{
    auto station = StartStation();
    // O_CLOEXEC keeps this descriptor out of the child. An flock lock belongs to the open file and
    // would be shared with a process that inherited it; the child has to open the port itself and
    // meet the lock.
    int held = open(station->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    SCliRun busy = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    // Closing releases the lock, so it must wait until the run has ended.
    close(held);
    EXPECT_EQ(busy.exitCode, 3) << busy.err;
    EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;

    SCliRun absent = RunCli(FastArgs("read", "/dev/ttyQLXBS-absent"), kFastRunTimeoutMs);
    EXPECT_EQ(absent.exitCode, 3) << absent.err;
    EXPECT_NE(absent.err.find("no such device"), std::string::npos) << absent.err;
}

TEST_F(CliTest, StationThatStaysOffEndsWithStatus4AfterTheWait)
{
    sim::SimOptions options;
    // The station would start after 20 seconds, far beyond the one second the run is told to wait.
    options.powerOnDelayMs = 20000;
    auto station = StartStation(options);
    std::vector<std::string> args = FastArgs("read", station->DevicePath());
    // This overwrites the last argument, so it depends on FastArgs placing the wait value at the
    // end when no extra arguments are passed.
    args.back() = "1"; // --wait 1
    SCliRun run = RunCli(args, kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("请打开基站电源"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No station started"), std::string::npos) << run.err;
}

TEST_F(CliTest, UsageErrorsEndWithStatus2)
{
    const std::vector<std::vector<std::string>> cases = {
        {"read"},
        {"read", "--port", "ttyS0", "--wait", "0"},
        {"read", "--port", "ttyS0", "--wait", "soon"},
        {"read", "--port", "ttyS0", "--simulate", "2:2334"},
        {"read", "--simulate", "FOO-BS:2334"},
        {"read", "--simulate", "2:23"},
        {"import", "--port", "ttyS0"},
        {"frobnicate"},
        {},
    };
    for (const auto& args : cases) {
        SCliRun run = RunCli(args, kFastRunTimeoutMs);
        // The list with no arguments has no last element, and back() on an empty vector is
        // undefined, hence the placeholder text.
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "(no arguments)" : args.back()) << run.err;
    }
}

TEST_F(CliTest, PortsListsWhatCanBeOpenedAsJson)
{
    SCliRun run = RunCli({"--log-dir", m_dir, "ports", "--json"}, kFastRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    nlohmann::json ports = nlohmann::json::parse(run.out);
    ASSERT_TRUE(ports.is_array());
    // The list may be empty on a machine without usable ports; the test then passes after checking
    // that it is an array.
    for (const auto& port : ports) {
        for (const char* key : {"comName", "path", "displayName", "deviceText", "isUsb"})
            EXPECT_TRUE(port.contains(key)) << key;
    }
}

// Two technicians' runs side by side: both succeed, and the shared log file
// holds whole lines of both, never a line broken into by the other.
TEST_F(CliTest, TwoProcessesOnTwoStationsShareTheLogInWholeLines)
{
    auto first = StartStation();
    auto second = StartStation();
    // If an assertion below leaves the test early, the destructors of these objects end the
    // children still running.
    CCliProcess a;
    CCliProcess b;
    ASSERT_TRUE(a.Start(FastArgs("write", first->DevicePath(), {"channel=20"})));
    // The second run starts before the first is waited for, so that the two can overlap and write
    // to the log at the same time.
    ASSERT_TRUE(b.Start(FastArgs("write", second->DevicePath(), {"channel=30"})));
    SCliRun runA = a.Finish(kFastRunTimeoutMs);
    SCliRun runB = b.Finish(kFastRunTimeoutMs);
    EXPECT_EQ(runA.exitCode, 0) << runA.err;
    EXPECT_EQ(runB.exitCode, 0) << runB.err;
    EXPECT_EQ(first->Values().channel, 20);
    EXPECT_EQ(second->Values().channel, 30);

    // The level is padded to eight characters, so the bracket always closes in the same column.
    // The match covers the whole line, so a line that begins in the middle of a message fails.
    const std::regex whole(
        R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d \[(DEBUG   |INFOR   |WARNING |ERROR   |FATALERR)\]: .*)");
    int setLines = 0;
    int opens = 0;
    for (std::string line : LogLines()) {
        // The carriage return has to go first, because the dot in this regex syntax does not match
        // it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) // a message that ended in its own line feed
            continue;
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        // The comparison adds 1 or 0. Each run sets its channel once, so the two runs together
        // must leave two such lines.
        setLines += line.find("]: set 4 20") != std::string::npos ||
                    line.find("]: set 4 30") != std::string::npos;
        opens += line.find("]: Open ") != std::string::npos;
    }
    EXPECT_EQ(setLines, 2);
    EXPECT_EQ(opens, 2);
}

// One run at the link's own timings, against the built-in simulated station.
TEST_F(CliTest, ReadJsonAtRealTimingsAgainstTheBuiltInStation)
{
    SCliRun run = RunCli({"--log-dir", m_dir, "read", "--json", "--simulate", "QLX-BS:2334"},
                         kRealRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // ordered_json keeps the keys in the order of the text, while plain json sorts them; the
    // comparison of the key list below depends on this.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    const std::vector<std::string> expected = {
        "channel",       "sceneLevel",    "bgSuppressOn", "bgSuppressLevel", "password",
        "returnVolume",  "tallyType",     "gpioType",     "echoCancel",      "powerLevel",
        "switcherBrand", "switcherModel", "family",       "version"};
    EXPECT_EQ(keys, expected);
    // The expected numbers are the defaults of the simulator's own value struct, not copies, so
    // the test follows when those defaults change.
    sim::SimValues values;
    EXPECT_EQ(json["channel"], values.channel);
    EXPECT_EQ(json["password"], values.password);
    EXPECT_EQ(json["bgSuppressLevel"], values.bgSuppressLevel);
    EXPECT_EQ(json["returnVolume"], values.returnVolume);
    EXPECT_EQ(json["switcherModel"], values.switcherModel);
    EXPECT_EQ(json["powerLevel"], values.powerLevel);
    EXPECT_EQ(json["family"], "QLX-BS");
    EXPECT_EQ(json["version"], 2334);
}

} // namespace
} // namespace qlx::clitest
