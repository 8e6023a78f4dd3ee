// The production run's model without widgets: the window's words for skip
// lists and plan files, the sharing of channels across ports, what the
// worker's events make of each port and station, the results rows and the
// CSV export.
#include "pages/production_model.h"

#include "pages/problem_words.h"
#include "protocol/dialogue_words.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qlx::pages;
using qlx::profile::CPlanAllocator;
using qlx::profile::SPlanRow;

namespace
{

std::string ev(const std::string& body)
{
    return "{\"event\":" + body + ",\"time\":\"10:00:00\"}";
}

// The lines a worker prints for one station up to its plan-wanted.
std::vector<std::string> stationUpToPlan(int station)
{
    const std::string n = std::to_string(station);
    return {
        "{\"event\":\"station\",\"time\":\"10:00:00\",\"station\":" + n +
            ",\"family\":\"QLX-BS\",\"version\":2334}",
        "{\"event\":\"login\",\"time\":\"10:00:00\",\"station\":" + n + "}",
        "{\"event\":\"step\",\"time\":\"10:00:01\",\"station\":" + n +
            ",\"dialogue\":\"read\",\"step\":1,\"steps\":12,\"setting\":\"channel\"}",
        "{\"event\":\"plan-wanted\",\"time\":\"10:00:02\",\"station\":" + n + "}",
    };
}

// `data`: the keys the cause carries, such as the step a dialogue stopped at.
std::string resultLine(bool ok, const std::string& channel, const std::string& cause = "null",
                       const std::string& data = "", bool partly = false)
{
    return std::string("{\"event\":\"result\",\"time\":\"10:00:09\",\"station\":1,\"ok\":") +
           (ok ? "true" : "false") + ",\"channel\":" + channel + ",\"cause\":" + cause +
           ",\"partlyWritten\":" + (partly ? "true" : "false") + data + "}";
}

std::vector<SWorkerCommand> feed(ProductionRun& run, const std::string& port,
                                 const std::vector<std::string>& lines)
{
    std::vector<SWorkerCommand> commands;
    for (const std::string& line : lines) {
        SReaction reaction = run.OnLine(port, line);
        commands.insert(commands.end(), reaction.commands.begin(), reaction.commands.end());
    }
    return commands;
}

CPlanAllocator channelsFrom(int from, const char* skip = "")
{
    std::set<int> skipped;
    EXPECT_EQ(ReadSkipField(skip, &skipped), "");
    return CPlanAllocator(qlx::profile::ChannelRows(from, skipped));
}

} // namespace

TEST(ProductionOverrides, ChannelSkipList)
{
    struct SCase {
        const char* text;
        std::set<int> channels;
        const char* problem; // a word the message must hold; "" when accepted
    } cases[] = {
        {"", {}, ""},
        {"5,7, 20-22", {5, 7, 20, 21, 22}, ""},
        {"5,,7", {}, "空项"},
        {"5,", {}, "空项"},
        {"90", {90}, ""},
        {"1", {}, "“1”不在 2 至 90"},
        {"5-91", {}, "“5-91”不在"},
        {"9-5", {}, "“9-5”"},
        {"a", {}, "“a”不是频道号"},
        {"5;7", {}, "“5;7”"},
        {"-", {}, "“-”"},
    };
    for (const SCase& c : cases) {
        std::set<int> out;
        const std::string problem = ReadSkipField(c.text, &out);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.text;
            EXPECT_EQ(out, c.channels) << c.text;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
        }
    }
    const std::vector<SPlanRow> rows = qlx::profile::ChannelRows(86, {87, 89});
    std::vector<std::string> lines;
    for (const SPlanRow& row : rows)
        lines.push_back(qlx::profile::PlanLine(row));
    EXPECT_EQ(lines, (std::vector<std::string>{"86", "88", "90"}));
}

TEST(ProductionOverrides, PlanFileRowsAndTheRowAtFault)
{
    struct SCase {
        const char* name;
        std::string text;
        std::vector<std::string> lines; // PlanLine of each row
        const char* problem;
    } cases[] = {
        {"header, blank lines, empty fields, Excel's BOM and CR LF",
         "\xEF\xBB\xBF"
         "Channel,Password\r\n5,888888\r\n\r\n6\r\n,777\r\n7,\r\n",
         {"5,888888", "6", ",777", "7"},
         ""},
        {"no header", "33\n34,1\n", {"33", "34,1"}, ""},
        {"header of the channel alone", "channel\n33\n", {"33"}, ""},
        {"header with blanks", " Channel , Password \n33,2\n", {"33,2"}, ""},
        {"channel out of range names its line",
         "channel,password\n5\n91\n",
         {},
         "第 3 行：频道“91”"},
        {"password out of range", "5,0\n", {}, "第 1 行：密码“0”"},
        {"password too long", "5,1000000000\n", {}, "密码“1000000000”"},
        {"not a number", "5\n\nfive\n", {}, "第 3 行：频道“five”"},
        {"three fields", "5,6,7\n", {}, "多于两项"},
        {"a header later is a bad row", "5\nchannel,password\n", {}, "第 2 行"},
        {"nothing in it", "channel,password\n\n", {}, "没有任何一行"},
        {"Chinese header is not one", "频道,密码\n5\n", {}, "第 1 行"},
        {"blanks around fields", " 5 , 6 \n", {"5,6"}, ""},
    };
    for (const SCase& c : cases) {
        std::vector<SPlanRow> rows;
        const std::string problem = PlanProblemWords(qlx::profile::ParsePlanText(c.text, &rows));
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
            std::vector<std::string> lines;
            for (const SPlanRow& row : rows)
                lines.push_back(qlx::profile::PlanLine(row));
            EXPECT_EQ(lines, c.lines) << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
}

// The worker's changes and verify as the results table words them.
TEST(ProductionWords, ChangesAndVerify)
{
    EXPECT_EQ(ChangesWords({{"channel", 12, 5}, {"sceneLevel", 1, 3}}),
              "频道 12→5、场景声等级 1→3");
    EXPECT_EQ(VerifyWords(false, {{"channel", 5, 12}}), "不一致 1 项：频道 写入 5，读回 12");
    EXPECT_EQ(VerifyWords(false, {{"channel", 5, std::nullopt}}),
              "不一致 1 项：频道 写入 5，未能读回");
    EXPECT_EQ(VerifyWords(false, {{"channel", 5, 12}, {"sceneLevel", 3, std::nullopt}}),
              "不一致 2 项：频道 写入 5，读回 12、场景声等级 写入 3，未能读回");
    EXPECT_EQ(VerifyWords(true, {}), "通过");
    // Values in the page's words, as the settings page shows them; a value no
    // list item holds, and the catalogue's numbers, stay numbers.
    EXPECT_EQ(
        ChangesWords({{"powerLevel", 2, 4},
                      {"returnVolume", 50, 80},
                      {"echoCancel", 0, 1},
                      {"bgSuppressOn", 1, 0},
                      {"bgSuppressLevel", 2, 3},
                      {"tallyType", 0, 1},
                      {"switcherBrand", 0, 3}}),
        qlx::SettingWords("powerLevel") + " 等级三→等级五、" + qlx::SettingWords("returnVolume") +
            " 50%→80%、" + qlx::SettingWords("echoCancel") + " 关闭→打开、" +
            qlx::SettingWords("bgSuppressOn") + " 打开→关闭、" +
            qlx::SettingWords("bgSuppressLevel") + " 2→3、" + qlx::SettingWords("tallyType") +
            " 25针并口输入模式→BMD_Tally格式、" + qlx::SettingWords("switcherBrand") + " 0→3");
    EXPECT_EQ(VerifyWords(false, {{"powerLevel", 4, 2}, {"returnVolume", 60, 55}}),
              "不一致 2 项：" + qlx::SettingWords("powerLevel") + " 写入 等级五，读回 等级三、" +
                  qlx::SettingWords("returnVolume") + " 写入 60%，读回 55");
}

// Two ports share the channels from 5 (6 skipped): A gets 5, B 7; B fails
// part-way through its write-down and may hold 7, so A's next station gets 8.
TEST(ProductionRunModel, ChannelsAcrossPortsAndRows)
{
    ProductionRun run({"A", "B"}, channelsFrom(5, "6"), 1, ERunRows::kChannels);
    run.WorkerStarted("A");
    run.WorkerStarted("B");
    feed(run, "A", {ev("\"open\"")});
    EXPECT_EQ(run.Port("A").status, "等待基站开机");
    auto commands = feed(run, "A", stationUpToPlan(1));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].line, "5");
    EXPECT_EQ(feed(run, "B", stationUpToPlan(1))[0].line, "7") << "6 is skipped";

    feed(run, "B",
         {R"({"event":"step","dialogue":"write","step":3,"steps":12,"setting":"sceneLevel"})"});
    EXPECT_EQ(run.Port("B").status, "写入第 3/12 步：场景声等级");
    const SReaction failed = run.OnLine(
        "B", resultLine(false, "7", "\"no-answer\"",
                        R"(,"dialogue":"write","step":3,"steps":12,"setting":"sceneLevel")", true));
    ASSERT_TRUE(failed.finishedRow);
    const SResultRow& red = run.Rows()[*failed.finishedRow];
    EXPECT_FALSE(red.ok);
    EXPECT_EQ(red.channel, 7);
    EXPECT_EQ(red.port, "B");
    EXPECT_EQ(red.failure,
              "写入失败：第 3/12 步（场景声等级），基站无应答，基站可能只写入了部分设置");

    feed(run, "A",
         {R"({"event":"written","changes":[{"setting":"channel","before":12,"after":5}]})",
          R"({"event":"verify","ok":true,"differences":[]})"});
    const SReaction green = run.OnLine("A", resultLine(true, "5"));
    const SResultRow& row = run.Rows()[*green.finishedRow];
    EXPECT_TRUE(row.ok);
    EXPECT_EQ(row.family, "QLX-BS");
    EXPECT_EQ(row.version, 2334);
    EXPECT_EQ(row.changes, "频道 12→5");
    EXPECT_EQ(row.verify, "通过");
    EXPECT_EQ(row.failure, "");

    feed(run, "A", {ev("\"waiting\"")});
    EXPECT_EQ(run.Port("A").status, "成功（频道 5），请换下一台");
    EXPECT_EQ(feed(run, "A", stationUpToPlan(2))[0].line, "8") << "B's station may hold 7";
    // Channels counted up are no plan: no rows left to count.
    EXPECT_EQ(run.Summary(), "已完成 2 台：成功 1 台，失败 1 台");
}

// A red station whose write-down began may hold its channel (the write-down's
// first line): the channel is spent, counts for the field's move and is
// found in the day's log. One that failed before anything was written gives
// it back to the next station.
TEST(ProductionRunModel, RedStationsKeepTheChannelThatWentIn)
{
    const std::string writeStep =
        R"({"event":"step","dialogue":"write","step":1,"steps":12,"setting":"channel"})";
    struct SCase {
        const char* name;
        std::vector<std::string> lines; // after the plan row was sent
        std::string result;
        bool written;
        const char* next; // the next station's row
    } cases[] = {
        {"lost after its channel's set",
         {writeStep},
         resultLine(false, "40", "\"port-lost\"",
                    R"(,"dialogue":"write","step":1,"steps":12,"setting":"channel")", true),
         true,
         "41"},
        {"verify difference",
         {writeStep},
         resultLine(false, "40", "\"verify\"",
                    R"(,"differences":[{"setting":"channel","written":40,"read":12}])", true),
         true,
         "41"},
        {"refused before writing",
         {},
         resultLine(false, "40", "\"out-of-range\"",
                    R"(,"outOfRange":[{"setting":"powerLevel","value":9}])"),
         false,
         "40"},
        {"stopped before its write-down", {}, resultLine(false, "40", "\"stopped\""), false, "40"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionRun run({"A"}, channelsFrom(40), 1, ERunRows::kChannels);
        run.WorkerStarted("A");
        ASSERT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, "40");
        feed(run, "A", c.lines);
        const SReaction red = run.OnLine("A", c.result);
        ASSERT_TRUE(red.finishedRow);
        const SResultRow& row = run.Rows()[*red.finishedRow];
        EXPECT_FALSE(row.ok);
        EXPECT_EQ(row.channel, 40);
        EXPECT_EQ(row.written, c.written);
        EXPECT_EQ(run.HighestChannelGiven(), c.written ? std::optional<int>(40) : std::nullopt);
        EXPECT_EQ(ChannelsGivenInLog("01/02/26 10:00:09 [WARNING ]: " + ResultLogLine(row)),
                  c.written ? std::set<int>{40} : std::set<int>{})
            << ResultLogLine(row);
        EXPECT_EQ(feed(run, "A", stationUpToPlan(2))[0].line, c.next);
    }
}

// When the last rows are held elsewhere a station waits for one to come
// back; when all are used up every worker is told to stop.
TEST(ProductionRunModel, UsedUpPlanStopsEveryWorker)
{
    std::vector<SPlanRow> rows;
    ASSERT_TRUE(qlx::profile::ParsePlanText("channel,password\n30,111\n", &rows).Ok());
    ProductionRun run({"A", "B"}, CPlanAllocator(rows));
    run.WorkerStarted("A");
    run.WorkerStarted("B");
    feed(run, "A", {ev("\"open\"")});
    feed(run, "B", {ev("\"open\"")});
    EXPECT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, "30,111");
    EXPECT_TRUE(feed(run, "B", stationUpToPlan(1)).empty()) << "B waits for a row";
    EXPECT_TRUE(run.Port("B").planPending);
    EXPECT_EQ(run.Summary(), "已完成 0 台：成功 0 台，失败 0 台；计划剩余 1 行");

    // A fails: B gets the row at once.
    SReaction reaction = run.OnLine("A", resultLine(false, "30", "\"verify\""));
    ASSERT_EQ(reaction.commands.size(), 1u);
    EXPECT_EQ(reaction.commands[0].port, "B");
    EXPECT_EQ(reaction.commands[0].line, "30,111");

    // B ends green: nothing is left, A (waiting) and B are both stopped.
    reaction = run.OnLine("B", resultLine(true, "30"));
    std::set<std::string> closed;
    for (const SWorkerCommand& command : reaction.commands) {
        EXPECT_EQ(command.kind, SWorkerCommand::kCloseInput);
        closed.insert(command.port);
    }
    EXPECT_EQ(closed, (std::set<std::string>{"A", "B"}));
    run.OnLine("A", R"({"event":"end","reason":"stopped","served":1,"failed":1})");
    EXPECT_EQ(run.Port("A").status, "计划已用完，已结束");
    EXPECT_EQ(run.Summary(), "已完成 2 台：成功 1 台，失败 1 台；计划已用完");
}

// The last channel given green: the run says its channels are used up, in
// its summary and on the port, not that a "plan" ran out.
TEST(ProductionRunModel, ChannelsUsedUpAreNamedAsChannels)
{
    ProductionRun run({"A"}, channelsFrom(90), 1, ERunRows::kChannels);
    run.WorkerStarted("A");
    feed(run, "A", {ev("\"open\"")});
    EXPECT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, "90");
    EXPECT_EQ(run.Summary(), "已完成 0 台：成功 0 台，失败 0 台");
    run.OnLine("A", resultLine(true, "90"));
    run.OnLine("A", R"({"event":"end","reason":"stopped","served":1,"failed":0})");
    EXPECT_EQ(run.Port("A").status, "频道已用完，已结束");
    EXPECT_EQ(run.Summary(), "已完成 1 台：成功 1 台，失败 0 台；频道已用完");
}

// A worker that ended without its end event: a red row when it was serving
// a station, its row given back, restarted until it crashed too often.
TEST(ProductionRunModel, CrashedWorker)
{
    struct SCase {
        const char* name;
        std::vector<std::string> lines;
        bool row;
        const char* failure;
        const char* next; // the row of the next station
    } cases[] = {
        {"waiting: no row", {ev("\"open\"")}, false, "", "40"},
        {"reading: nothing written",
         {ev("\"open\""), stationUpToPlan(1)[0], stationUpToPlan(1)[1]},
         true,
         "工作进程意外退出，这台基站未写入，请重新配置",
         "40"},
        {"writing: partly written, its channel may be in",
         {ev("\"open\""), stationUpToPlan(1)[0], stationUpToPlan(1)[3],
          R"({"event":"step","dialogue":"write","step":1,"steps":12,"setting":"channel"})"},
         true,
         "工作进程意外退出，基站可能只写入了一部分，请重新配置这台基站",
         "41"},
    };
    for (const SCase& c : cases) {
        ProductionRun run({"A"}, channelsFrom(40));
        run.WorkerStarted("A");
        feed(run, "A", c.lines);
        const SReaction reaction = run.OnWorkerEnded("A", false, "10:01:00");
        EXPECT_EQ(reaction.finishedRow.has_value(), c.row) << c.name;
        if (c.row) {
            const SResultRow& row = run.Rows().back();
            EXPECT_FALSE(row.ok) << c.name;
            EXPECT_EQ(row.failure, c.failure) << c.name;
            EXPECT_EQ(row.time, "10:01:00");
            // The row is dated: a saved results file outlives the day.
            EXPECT_TRUE(row.date.size() == 10 && row.date[4] == '-' && row.date[7] == '-')
                << row.date;
        }
        EXPECT_TRUE(run.ShouldRestart("A")) << c.name;
        run.WorkerStarted("A");
        EXPECT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, c.next) << c.name;
    }

    ProductionRun run({"A"}, CPlanAllocator());
    for (int crash = 1; crash <= kMaxCrashesInRow; ++crash) {
        run.WorkerStarted("A");
        run.OnWorkerEnded("A", false, "10:00:00");
    }
    EXPECT_FALSE(run.ShouldRestart("A"));
    EXPECT_EQ(run.Port("A").state, EPortRun::kGaveUp);
    EXPECT_EQ(run.Port("A").status, "工作进程连续 3 次意外退出，已放弃该端口");

    // A worker that said its end is not a crash, and one stopped by the page
    // is not restarted.
    ProductionRun ended({"A"}, CPlanAllocator());
    ended.WorkerStarted("A");
    feed(ended, "A", {R"({"event":"end","reason":"stopped","served":0,"failed":0})"});
    EXPECT_FALSE(ended.OnWorkerEnded("A", false, "").finishedRow);
    EXPECT_FALSE(ended.ShouldRestart("A"));
    ended.WorkerStarted("A");
    feed(ended, "A", {stationUpToPlan(1)[0]});
    ASSERT_TRUE(ended.OnWorkerEnded("A", true, "").finishedRow);
    EXPECT_EQ(ended.Rows().back().failure, "工作进程没有按时停止，已被强制结束，这台基站未写入");
    EXPECT_FALSE(ended.ShouldRestart("A"));
}

TEST(ProductionRunModel, PortErrorEndsThePortWithoutRestart)
{
    ProductionRun run({"A"}, CPlanAllocator());
    run.WorkerStarted("A");
    feed(
        run, "A",
        {R"x({"event":"error","cause":"port","port":"ttyUSB9","failure":"no-such-port","system":"No such file or directory"})x",
         R"x({"event":"end","reason":"error","served":0,"failed":0})x"});
    EXPECT_FALSE(run.OnWorkerEnded("A", false, "").finishedRow);
    EXPECT_FALSE(run.ShouldRestart("A"));
    EXPECT_EQ(run.Port("A").status, "出错：端口打开失败：ttyUSB9：没有这个端口");
}

TEST(ProductionRunModel, ProblemLineIsShownNotFatal)
{
    ProductionRun run({"A"}, CPlanAllocator());
    run.WorkerStarted("A");
    const SReaction reaction = run.OnLine("A", "terminate called after throwing \x01");
    EXPECT_EQ(reaction.problem, "工作进程输出了无法识别的内容：terminate called after throwing ");
    EXPECT_TRUE(run.OnLine("A", "   ").problem.empty());
}

TEST(ProductionCsv, BomHeaderAndQuoting)
{
    SResultRow green;
    green.date = "2026-03-02";
    green.time = "10:00:09";
    green.port = "ttyUSB0";
    green.family = "QLX-BS";
    green.version = 2334;
    green.channel = 5;
    green.changes = "频道 12→5, 通信密码 1→2";
    green.verify = "通过";
    green.ok = true;
    SResultRow red;
    red.date = "2026-03-02";
    red.time = "10:01:00";
    red.port = "ttyUSB1";
    red.failure = "他说\"停\"\n然后";
    red.run = 2;
    const std::string csv = ResultsCsv({green, red});
    EXPECT_EQ(
        csv,
        "\xEF\xBB\xBF"
        "批次,时间,端口,型号,固件版本,频道,修改内容,校验,结果,失败原因\r\n"
        "1,2026-03-02 10:00:09,ttyUSB0,QLX-BS,2334,5,\"频道 12→5, 通信密码 1→2\",通过,成功,\r\n"
        "2,2026-03-02 10:01:00,ttyUSB1,,,,,,失败,\"他说\"\"停\"\"\n然后\"\r\n");
}

// A station swapped while its row was awaited: no channel of its own, the
// row goes to the next station; a red station stopped mid write-down shows
// what it took.
TEST(ProductionRunModel, SwappedAndPartlyWrittenStations)
{
    ProductionRun run({"A"}, channelsFrom(40), 3);
    run.WorkerStarted("A");
    EXPECT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, "40");
    SReaction swapped = run.OnLine("A", resultLine(false, "null", "\"swapped\""));
    const SResultRow& red = run.Rows()[*swapped.finishedRow];
    EXPECT_FALSE(red.ok);
    EXPECT_EQ(red.channel, std::nullopt);
    EXPECT_EQ(red.changes, "");
    EXPECT_EQ(red.run, 3);
    EXPECT_EQ(feed(run, "A", stationUpToPlan(2))[0].line, "40") << "the row came back";

    feed(run, "A",
         {R"({"event":"step","dialogue":"write","step":3,"steps":12,"setting":"sceneLevel"})"});
    const SReaction stopped = run.OnLine(
        "A", R"({"event":"result","station":2,"ok":false,"channel":40,"cause":"stopped",)"
             R"("dialogue":"write","step":3,"steps":12,"setting":"sceneLevel",)"
             R"("partlyWritten":true,"changes":[{"setting":"channel","before":12,"after":40},)"
             R"({"setting":"sceneLevel","before":1,"after":2}]})");
    const SResultRow& partly = run.Rows()[*stopped.finishedRow];
    EXPECT_EQ(partly.changes, "已发送：频道 12→40、场景声等级 1→2");
    EXPECT_EQ(partly.channel, 40);
    EXPECT_EQ(partly.verify, "未校验");
    EXPECT_NE(ResultLogLine(partly).find("；修改：已发送：频道 12→40、场景声等级 1→2；"),
              std::string::npos);
    EXPECT_EQ(run.HighestChannelGiven(), 40) << "it may hold 40";
}

// 修改内容 says what the station took: after a verify only the changes it
// found held, the rest left to the verify's words, which say what the station
// holds; without a verify, what was sent, said as sent.
TEST(ProductionRunModel, ChangesSayWhatTheStationTook)
{
    const std::string written =
        R"({"event":"written","changes":[{"setting":"channel","before":12,"after":26},)"
        R"({"setting":"sceneLevel","before":1,"after":3}]})";
    const struct {
        const char* name;
        std::vector<std::string> lines; // after "written"
        std::string result;
        const char* changes;
        const char* verify;
    } cases[] = {
        {"verified",
         {R"({"event":"verify","ok":true,"differences":[]})"},
         resultLine(true, "26"),
         "频道 12→26、场景声等级 1→3",
         "通过"},
        {"the channel ignored",
         {R"({"event":"verify","ok":false,"differences":[{"setting":"channel","written":26,"read":12}]})"},
         resultLine(
             false, "26", "\"verify\"",
             R"(,"dialogue":"verify","differences":[{"setting":"channel","written":26,"read":12}])",
             true),
         "场景声等级 1→3",
         "不一致 1 项：频道 写入 26，读回 12"},
        {"every set ignored",
         {R"({"event":"verify","ok":false,"differences":[{"setting":"channel","written":26,"read":12},)"
          R"({"setting":"sceneLevel","written":3,"read":1}]})"},
         resultLine(false, "26", "\"verify\"", R"(,"dialogue":"verify")", true),
         "改动均未得到确认",
         "不一致 2 项：频道 写入 26，读回 12、场景声等级 写入 3，读回 1"},
        {"the verify could not read",
         {},
         resultLine(false, "26", "\"no-answer\"",
                    R"(,"dialogue":"verify","step":2,"steps":12,"setting":"sceneLevel")", true),
         "已发送：频道 12→26、场景声等级 1→3",
         "未校验"},
    };
    for (const auto& c : cases) {
        ProductionRun run({"A"}, channelsFrom(26), 1);
        run.WorkerStarted("A");
        ASSERT_EQ(feed(run, "A", stationUpToPlan(1))[0].line, "26") << c.name;
        std::vector<std::string> lines{written};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        feed(run, "A", lines);
        const SReaction done = run.OnLine("A", c.result);
        ASSERT_TRUE(done.finishedRow) << c.name;
        const SResultRow& row = run.Rows()[*done.finishedRow];
        EXPECT_EQ(row.changes, c.changes) << c.name;
        EXPECT_EQ(row.verify, c.verify) << c.name;
        EXPECT_NE(ResultsCsv({row}).find(c.changes), std::string::npos) << c.name;
        EXPECT_NE(ResultLogLine(row).find(std::string("修改：") + c.changes), std::string::npos)
            << c.name;
    }
}

// 完成后停止: every running worker gets the finish line, and a port that
// asks for a row afterwards gets none (its worker stops at once).
TEST(ProductionRunModel, FinishThenStopSendsNoFurtherRow)
{
    ProductionRun run({"A", "B", "C"}, channelsFrom(50));
    for (const char* port : {"A", "B", "C"})
        run.WorkerStarted(port);
    feed(run, "A", stationUpToPlan(1));
    feed(run, "A",
         {R"({"event":"step","dialogue":"write","step":1,"steps":12,"setting":"channel"})"});
    run.OnWorkerEnded("C", false, "10:00:00"); // crashed, waiting to be restarted: left alone
    const SReaction finish = run.FinishThenStop();
    std::set<std::string> told;
    for (const SWorkerCommand& command : finish.commands) {
        EXPECT_EQ(command.kind, SWorkerCommand::kSendLine);
        EXPECT_EQ(command.line, kFinishLine);
        told.insert(command.port);
    }
    EXPECT_EQ(told, (std::set<std::string>{"A", "B"}));
    EXPECT_EQ(run.Port("A").status, "正在完成这台基站，完成后停止");
    EXPECT_EQ(run.Port("B").status, "正在停止");
    EXPECT_TRUE(feed(run, "B", stationUpToPlan(1)).empty()) << "no row after finish";
    EXPECT_FALSE(run.Port("B").planPending);
    EXPECT_TRUE(run.FinishThenStop().commands.empty()) << "told once";
    run.OnLine("A", resultLine(true, "50"));
    EXPECT_EQ(run.HighestChannelGiven(), 50);
}

// The day's log lines of stations whose channel went in (green, or red after
// their write-down began) give their channels back to the next 开始; a red
// station never written and anything else in the log do not.
TEST(ProductionLog, ChannelsGivenTodayAreFoundAgain)
{
    SResultRow green;
    green.port = "ttyUSB0";
    green.family = "QLX-BS";
    green.version = 2334;
    green.channel = 21;
    green.changes = "频道 12→21";
    green.verify = "通过";
    green.ok = true;
    EXPECT_EQ(ResultLogLine(green),
              "批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功；修改：频道 12→21；校验：通过");
    SResultRow red = green;
    red.ok = false;
    red.written = true;
    red.channel = 22;
    red.failure = "校验不符：频道 写入 22，读回 12";
    SResultRow unwritten = red;
    unwritten.written = false;
    unwritten.channel = 23;
    unwritten.changes.clear();
    unwritten.verify.clear();
    unwritten.failure = "基站报告的值超出可设范围（功率调节 9），未写入任何设置";
    EXPECT_EQ(ResultLogLine(unwritten), "批量配置 ttyUSB0：QLX-BS 2334，频道 23（未写入），失败（"
                                        "基站报告的值超出可设范围（功率调节 9），未写入任何设置）"
                                        "；修改：-；校验：-");
    SResultRow path = green;
    path.port = "/dev/serial/by-id/usb-FTDI-if00";
    path.channel = 5;
    SResultRow none = green;
    none.channel.reset();
    const std::string prefix = "12/15/26 13:01:13 [INFOR   ]: ";
    const std::string log =
        prefix + ResultLogLine(green) + "\r\n" +
        "12/15/26 13:01:14 [WARNING ]: " + ResultLogLine(red) + "\n" +
        "12/15/26 13:01:15 [WARNING ]: " + ResultLogLine(unwritten) + "\n" + prefix +
        ResultLogLine(path) + "\n" + prefix + ResultLogLine(none) + "\n" + prefix +
        "批量配置开始（第 1 批）：配置 p.json，端口 ttyUSB0，频道从 30 起，跳过 无\n" + prefix +
        "set 4 40\n" + prefix +
        "批量配置 ttyUSB1：QLX-BS 2334，频道 91，成功；修改：-；校验：通过\n" + prefix +
        "批量配置 ttyUSB1：QLX-BS 2334，频道 7";
    EXPECT_EQ(ChannelsGivenInLog(log), (std::set<int>{5, 21, 22}));

    EXPECT_EQ(ChannelListText({5, 7, 8, 20, 21, 22, 23, 90}), "5,7,8,20-23,90");
    EXPECT_EQ(ChannelListText({}), "");
    EXPECT_EQ(qlx::profile::NextChannel(20, {20, 21}), 22);
    EXPECT_EQ(qlx::profile::NextChannel(1, {}), 2);
    EXPECT_EQ(qlx::profile::NextChannel(89, {89, 90}), std::nullopt);
    EXPECT_EQ(qlx::profile::NextChannel(91, {}), std::nullopt);
}
