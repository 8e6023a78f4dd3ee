// qlxbs-cli reading and writing a simulated station's settings.
#include "cli_test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

namespace qlx::clitest
{
namespace
{

TEST_F(CliTest, ReadPrintsATableOfTheStationsSettings)
{
    auto station = StartStation();
    SCliRun run = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_NE(TableLine(run.out, "station").find("QLX-BS, firmware version 2334"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(std::regex_search(TableLine(run.out, "channel"), std::regex(R"(\s12$)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(TableLine(run.out, "password"), std::regex(R"(\s123456$)")));
    EXPECT_NE(TableLine(run.out, "returnVolume").find("50 "), std::string::npos);
    EXPECT_NE(TableLine(run.out, "returnVolume").find("回声返送音量----50%"), std::string::npos);
    EXPECT_NE(TableLine(run.out, "powerLevel").find("等级三 (3)"), std::string::npos);
    // The system's own texts go to stderr, with Unix line ends.
    EXPECT_NE(run.err.find("连接成功！\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("频道是----12\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("获取配置成功！"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_FALSE(HasSetLine(*station));
}

// A failed read-back names its step and cause in the window's words.
TEST_F(CliTest, FailedReadNamesTheStepAndTheCause)
{
    sim::SimOptions options;
    options.customReplies["get 12"] = "unknown\r\n";
    options.customReplies["get 18"] = "brand 3\r\n";
    auto station = StartStation(options);
    SCliRun run = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("读取失败：第 6/12 步（切换台品牌），基站应答不符\n"), std::string::npos)
        << run.err;
}

TEST_F(CliTest, ReadMarksSettingsTheStationDoesNotOffer)
{
    sim::SimOptions options;
    options.family = 1; // MRV-BS: no return volume, echo cancellation or switcher
    auto station = StartStation(options);
    SCliRun run = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"returnVolume", "echoCancel", "switcherBrand", "switcherModel"})
        EXPECT_NE(TableLine(run.out, name).find("not offered"), std::string::npos) << name;
    EXPECT_EQ(TableLine(run.out, "channel").find("not offered"), std::string::npos);
}

TEST_F(CliTest, WriteChangesTheNamedSettingsAndKeepsTheRest)
{
    auto station = StartStation();
    SCliRun run = RunCli(
        FastArgs("write", station->DevicePath(), {"channel=33", "returnVolume=70", "powerLevel=4"}),
        kFastRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    sim::SimValues values = station->Values();
    EXPECT_EQ(values.channel, 33);
    EXPECT_EQ(values.returnVolume, 70);
    EXPECT_EQ(values.powerLevel, 4);
    EXPECT_EQ(values.password, sim::SimValues{}.password);
    EXPECT_EQ(values.sceneLevel, sim::SimValues{}.sceneLevel);
    EXPECT_NE(run.err.find("设置频道----33"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("配置成功！"), std::string::npos) << run.err;
}

// The profile `read --json` prints, written to a station of another family,
// gives that station the first one's settings, with a warning.
TEST_F(CliTest, ProfileFromReadJsonRoundTripsToAnotherStation)
{
    sim::SimOptions sourceOptions;
    sourceOptions.family = 0;
    sourceOptions.version = "3037";
    sourceOptions.values = {.channel = 40,
                            .password = 777,
                            .sceneLevel = 3,
                            .bgSuppressOn = 0,
                            .bgSuppressLevel = 0,
                            .switcherBrand = 2,
                            .switcherModel = 0,
                            .tallyType = 5,
                            .gpioType = 1,
                            .returnVolume = 30,
                            .echoCancel = 0,
                            .powerLevel = 1};
    auto source = StartStation(sourceOptions);
    SCliRun read = RunCli(FastArgs("read", source->DevicePath(), {"--json"}), kFastRunTimeoutMs);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    nlohmann::json profile = nlohmann::json::parse(read.out);
    EXPECT_EQ(profile["family"], "TQLX-BS");
    EXPECT_EQ(profile["version"], 3037);
    std::string profilePath = WriteFile("station.json", read.out);

    auto target = StartStation(); // QLX-BS 2334, the simulator's defaults
    SCliRun write =
        RunCli(FastArgs("write", target->DevicePath(), {"--profile", profilePath, "--verify"}),
               kFastRunTimeoutMs);
    ASSERT_EQ(write.exitCode, 0) << write.err;
    EXPECT_NE(write.err.find("TQLX-BS"), std::string::npos) << write.err;
    EXPECT_NE(write.err.find("Warning"), std::string::npos) << write.err;

    sim::SimValues want = sourceOptions.values;
    sim::SimValues got = target->Values();
    EXPECT_EQ(got.channel, want.channel);
    EXPECT_EQ(got.password, want.password);
    EXPECT_EQ(got.sceneLevel, want.sceneLevel);
    EXPECT_EQ(got.bgSuppressOn, want.bgSuppressOn);
    EXPECT_EQ(got.bgSuppressLevel, want.bgSuppressLevel);
    EXPECT_EQ(got.switcherBrand, want.switcherBrand);
    EXPECT_EQ(got.switcherModel, want.switcherModel);
    EXPECT_EQ(got.tallyType, want.tallyType);
    EXPECT_EQ(got.gpioType, want.gpioType);
    EXPECT_EQ(got.returnVolume, want.returnVolume);
    EXPECT_EQ(got.echoCancel, want.echoCancel);
    EXPECT_EQ(got.powerLevel, want.powerLevel);
}

// A failing board reports a power level far outside the five the page offers.
sim::SimOptions FaultyPowerStation()
{
    sim::SimOptions options;
    options.customReplies["get 110"] = "power level is 99999999999\r\n";
    return options;
}

TEST_F(CliTest, ReadShowsAValueOutsideItsRangeAsItIs)
{
    auto station = StartStation(FaultyPowerStation());
    SCliRun run = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_search(TableLine(run.out, "powerLevel"),
                                  std::regex(R"(\s2147483647\s+\(2147483648\)$)")))
        << run.out;
    // The report the station's own words produce shows the next number too.
    EXPECT_NE(run.err.find("发射功率等级----2147483648.\n"), std::string::npos) << run.err;
}

// A value the operator did not choose is never written back when it lies
// outside every value the page offers: the command names it and sends no set.
TEST_F(CliTest, WriteRefusesToWriteBackAValueOutsideItsRange)
{
    auto station = StartStation(FaultyPowerStation());
    SCliRun run =
        RunCli(FastArgs("write", station->DevicePath(), {"channel=5"}), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("'powerLevel' as 2147483647"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("powerLevel=VALUE"), std::string::npos) << run.err;
    EXPECT_FALSE(HasSetLine(*station));

    // Once the operator picks the level, the write goes through.
    SCliRun chosen = RunCli(FastArgs("write", station->DevicePath(), {"channel=5", "powerLevel=2"}),
                            kFastRunTimeoutMs);
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(station->Values().channel, 5);
    EXPECT_EQ(station->Values().powerLevel, 2);
}

struct SRefusal {
    std::vector<std::string> args; // after "write --port <pty>"
    std::string named;             // what the message must name
};

// Every bad value is refused with exit 2 before the port is opened: the
// station never even powers on, so no set line can reach it.
TEST_F(CliTest, BadValuesAreRefusedBeforeAnythingIsSent)
{
    std::string outOfRange = WriteFile("range.json", R"({"channel": 95})");
    std::string unknownKey = WriteFile("unknown.json", R"({"volume": 3})");
    std::string notInteger = WriteFile("string.json", R"({"powerLevel": "high"})");
    std::string notJson = WriteFile("broken.json", R"({"channel": )");
    const std::vector<SRefusal> refusals = {
        {{"channel=1"}, "channel"},
        {{"channel=91"}, "channel"},
        {{"password=0"}, "password"},
        {{"password=1000000000"}, "password"},
        {{"sceneLevel=5"}, "sceneLevel"},
        {{"bgSuppressOn=2"}, "bgSuppressOn"},
        {{"bgSuppressLevel=6"}, "bgSuppressLevel"},
        {{"returnVolume=55"}, "returnVolume"},
        {{"returnVolume=110"}, "returnVolume"},
        {{"tallyType=10"}, "tallyType"},
        {{"gpioType=2"}, "gpioType"},
        {{"echoCancel=-1"}, "echoCancel"},
        {{"powerLevel=5"}, "powerLevel"},
        {{"switcherBrand=200"}, "switcherBrand"},
        {{"switcherModel=-1"}, "switcherModel"},
        {{"channel=20", "powerLevel=7"}, "powerLevel"}, // one bad value stops them all
        {{"colour=3"}, "colour"},
        {{"family=0"}, "family"},
        {{"channel=abc"}, "channel"},
        {{"channel=12abc"}, "channel"},
        {{"channel=1.5"}, "channel"},
        {{"channel="}, "channel"},
        {{"channel=99999999999"}, "channel"},
        {{"channel"}, "channel"},
        {{"--profile", outOfRange}, "channel"},
        {{"--profile", unknownKey}, "volume"},
        {{"--profile", notInteger}, "powerLevel"},
        {{"--profile", notJson}, "broken.json"},
        {{"--profile", m_dir + "/missing.json"}, "missing.json"},
        {{}, "nothing to write"},
    };
    auto station = StartStation();
    for (const SRefusal& refusal : refusals) {
        SCliRun run =
            RunCli(FastArgs("write", station->DevicePath(), refusal.args), kFastRunTimeoutMs);
        std::string shown = refusal.args.empty() ? "(none)" : refusal.args.back();
        EXPECT_EQ(run.exitCode, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find(refusal.named), std::string::npos) << shown << "\n" << run.err;
    }
    EXPECT_EQ(station->ReceivedBytes(), "");
    EXPECT_FALSE(HasSetLine(*station));
}

TEST_F(CliTest, VerifyReportsASettingTheStationIgnored)
{
    sim::SimOptions options;
    options.ignoreSetParams = {31}; // acknowledges "set 31" but keeps its volume
    auto station = StartStation(options);
    SCliRun run = RunCli(
        FastArgs("write", station->DevicePath(), {"--verify", "returnVolume=70", "channel=21"}),
        kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("'returnVolume' was written as 70 but the station reports 50"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("'channel' was written"), std::string::npos) << run.err;
    EXPECT_EQ(station->Values().channel, 21);
    // The day's log keeps both outcomes, one line each: the write went
    // through, the verify found the volume the station kept.
    const std::vector<std::string> lines = LogLines();
    const auto logged = [&](const std::string& tail) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.ends_with(tail); });
    };
    EXPECT_TRUE(logged("[INFOR   ]: 写入成功：共 12 步"));
    EXPECT_TRUE(logged("[WARNING ]: 校验失败：1 项设置与写入的不同：返送功能：写入 70，读回 50"));
}

// A station whose reply to "get 12" holds no value: the step fails, the
// read-back goes on to its end and leaves the scene level unread.
sim::SimOptions SceneLevelUnreadStation()
{
    sim::SimOptions options;
    options.customReplies["get 12"] = "scene level unknown\r\n";
    return options;
}

// Writing that record back would send a value that is not the station's: the
// setting is named, and nothing is written until the operator gives it.
TEST_F(CliTest, WriteNamesASettingTheReadBackCouldNotRead)
{
    auto station = StartStation(SceneLevelUnreadStation());
    SCliRun run =
        RunCli(FastArgs("write", station->DevicePath(), {"channel=44"}), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("获取配置失败！"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The station's reply held no value for 'sceneLevel'; give "
                           "sceneLevel=VALUE to write it."),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Nothing was written."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Reading the settings failed"), std::string::npos) << run.err;
    EXPECT_FALSE(HasSetLine(*station));

    SCliRun given = RunCli(FastArgs("write", station->DevicePath(), {"channel=44", "sceneLevel=2"}),
                           kFastRunTimeoutMs);
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(station->Values().channel, 44);
    EXPECT_EQ(station->Values().sceneLevel, 2);
}

// `read --json` never prints a value that is not the station's: the unread
// setting is left out, and what is printed still loads as a profile.
TEST_F(CliTest, ReadLeavesOutASettingItCouldNotRead)
{
    auto station = StartStation(SceneLevelUnreadStation());
    SCliRun run = RunCli(FastArgs("read", station->DevicePath(), {"--json"}), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("'sceneLevel'"), std::string::npos) << run.err;
    const nlohmann::json printed = nlohmann::json::parse(run.out);
    EXPECT_FALSE(printed.contains("sceneLevel")) << run.out;
    EXPECT_EQ(printed["channel"], 12);

    SCliRun table = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    EXPECT_NE(TableLine(table.out, "sceneLevel").find("not read from the station"),
              std::string::npos)
        << table.out;

    sim::SimOptions targetOptions;
    targetOptions.values.sceneLevel = 4;
    auto target = StartStation(targetOptions);
    SCliRun write = RunCli(
        FastArgs("write", target->DevicePath(), {"--profile", WriteFile("partial.json", run.out)}),
        kFastRunTimeoutMs);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(target->Values().sceneLevel, 4); // left as it was
}

// Suppression written off: the level a station keeps then is no difference,
// as in the window's verify.
TEST_F(CliTest, VerifyIgnoresTheSuppressionLevelWhileSuppressionIsOff)
{
    sim::SimOptions options;
    options.ignoreSetParams = {23}; // keeps its level 3
    auto station = StartStation(options);
    SCliRun run = RunCli(FastArgs("write", station->DevicePath(),
                                  {"--verify", "bgSuppressOn=0", "bgSuppressLevel=0"}),
                         kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("verify: the station holds every setting as written."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(station->Values().bgSuppressOn, 0);
    EXPECT_EQ(station->Values().bgSuppressLevel, 3);
}

// A station that restarts in the middle of the read-back has dropped it: the
// read fails plainly, and the front end starts no second read-back of its own.
TEST_F(CliTest, AStationThatRestartsFailsTheReadAndIsReadOnce)
{
    sim::SimOptions options;
    options.restartAfterCommands = 2;
    auto station = StartStation(options);
    SCliRun run = RunCli(FastArgs("read", station->DevicePath()), kFastRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    size_t powerOns = 0;
    for (size_t at = run.err.find("检测到设备开机"); at != std::string::npos;
         at = run.err.find("检测到设备开机", at + 1))
        ++powerOns;
    EXPECT_EQ(powerOns, 2u) << run.err;
    EXPECT_NE(run.err.find("Reading the settings failed"), std::string::npos) << run.err;
    int channelReads = 0;
    for (const sim::SimLine& line : station->ReceivedLines())
        channelReads += line.text == "get 4\n";
    EXPECT_EQ(channelReads, 1);
    // The log file says why.
    bool restartLogged = false;
    for (const std::string& line : LogLines())
        restartLogged =
            restartLogged || line.find("[WARNING ]: The station restarted during the read-back") !=
                                 std::string::npos;
    EXPECT_TRUE(restartLogged);
}

} // namespace
} // namespace qlx::clitest
