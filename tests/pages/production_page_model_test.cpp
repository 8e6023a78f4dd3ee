// The production page's model without widgets: which controls can be used,
// what 开始 refuses and asks (today's channels read back from the day's log
// as the platform stores it), the worker's command line, the stop choice,
// the port list and status, and a run from start to end: rows, beeps, the
// channel field moved on, rows not exported.
#include "pages/production_page_model.h"

#include "diag/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qlx;
using namespace qlx::pages;

namespace
{

class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/qlxbs-prodmodel-XXXXXX";
        m_path = mkdtemp(name) != nullptr ? name : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = m_path + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The day's log tells of a green station given `channel`.
void LogGreenStation(int channel)
{
    SResultRow green;
    green.port = "ttyUSB0";
    green.family = "QLX-BS";
    green.version = 2334;
    green.channel = channel;
    green.ok = true;
    LogPrint(kLogInfo, "%s", ResultLogLine(green).c_str());
}

SSerInfo port(const std::string& path, const std::string& comName = "")
{
    SSerInfo info;
    info.path = path;
    info.comName = comName.empty() ? path.substr(path.rfind('/') + 1) : comName;
    info.displayName = "模拟基站 (" + path + ")";
    return info;
}

std::string resultLine(bool ok, int channel)
{
    return std::string("{\"event\":\"result\",\"time\":\"10:00:09\",\"station\":1,\"ok\":") +
           (ok ? "true" : "false") + ",\"channel\":" + std::to_string(channel) +
           (ok ? ",\"cause\":null" : ",\"cause\":\"no-answer\"") + ",\"partlyWritten\":false}";
}

TEST(ProductionPageModel, ControlsFollowTheRunAndTheOverride)
{
    struct Case {
        const char* name;
        bool busy;
        EOverride choice;
        bool stopNow;
        bool finish;
        SProductionControls want;
    };
    const auto controls = [](bool start, bool stop, const char* stopText, bool setup, bool channels,
                             bool plan) {
        SProductionControls made;
        made.startEnabled = start;
        made.stopEnabled = stop;
        made.stopText = stopText;
        made.portsCheckable = setup;
        made.setupEnabled = setup;
        made.channelFields = channels;
        made.planFields = plan;
        return made;
    };
    const std::vector<Case> cases = {
        {"idle, no override", false, EOverride::kNone, false, false,
         controls(true, false, "停止", true, false, false)},
        {"idle, channels", false, EOverride::kChannels, false, false,
         controls(true, false, "停止", true, true, false)},
        {"idle, plan", false, EOverride::kPlan, false, false,
         controls(true, false, "停止", true, false, true)},
        {"running", true, EOverride::kPlan, false, false,
         controls(false, true, "停止", false, false, false)},
        {"finishing offers the other way out", true, EOverride::kNone, false, true,
         controls(false, true, "立即停止", false, false, false)},
        {"stopping", true, EOverride::kNone, true, false,
         controls(false, false, "正在停止…", false, false, false)},
    };
    for (const Case& c : cases) {
        ProductionPageModel model;
        model.SetOverride(c.choice);
        if (c.stopNow)
            model.StopNow();
        if (c.finish)
            model.FinishThenStop();
        SProductionControls got = model.Controls(c.busy);
        got.nextChannel.clear();
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(ProductionPageModel, NextChannelBeforeARun)
{
    struct Case {
        int from;
        const char* skip;
        const char* words;
    };
    const std::vector<Case> cases = {
        {5, "", "下一个频道：5"},
        {5, "5-7", "下一个频道：8"},
        {89, "89,90", "从 89 起没有可分配的频道"},
        {5, "5,,", ""}, // a bad skip list is said at 开始, not here
    };
    for (const Case& c : cases) {
        ProductionPageModel model;
        model.SetOverride(EOverride::kChannels);
        model.SetChannelStart(c.from);
        model.SetSkipText(c.skip);
        EXPECT_EQ(model.Controls(false).nextChannel, c.words) << c.from << " " << c.skip;
    }
    ProductionPageModel none;
    EXPECT_EQ(none.Controls(false).nextChannel, "");
}

TEST(ProductionPageModel, StartRefusesWithTheReason)
{
    TempFolder folder;
    const std::string profile = folder.Write("p.json", "{\"sceneLevel\": 2}\n");
    const std::string badProfile = folder.Write("bad.json", "{\"sceneLevel\": 9}\n");
    const std::string plan = folder.Write("plan.csv", "channel,password\n5\n6,888888\n");
    const std::string badPlan = folder.Write("bad.csv", "5\n91\n");
    struct Case {
        const char* name;
        std::string profile;
        EOverride choice;
        const char* skip;
        int from;
        std::string plan;
        bool checkHeld;
        const char* words; // "" when it starts
        bool focusSkip;
    };
    const std::vector<Case> cases = {
        {"no profile", "  ", EOverride::kNone, "", 2, "", false, "请先选择配置文件。", false},
        {"bad profile", badProfile, EOverride::kNone, "", 2, "", false,
         "配置文件 bad.json 不能使用，未开始。", false},
        {"held port", profile, EOverride::kNone, "", 2, "", true,
         "端口 模拟基站 (/tmp/held) 正在“常规设置”页打开", false},
        {"bad skip list", profile, EOverride::kChannels, "5,,", 2, "", false, "空项", true},
        {"everything skipped", profile, EOverride::kChannels, "89-90", 89, "", false,
         "从频道 89 起没有可分配的频道（都在跳过列表中）。", false},
        {"no plan file", profile, EOverride::kPlan, "", 2, " ", false, "请先选择计划文件。", false},
        {"plan unreadable", profile, EOverride::kPlan, "", 2, folder.Path() + "/none.csv", false,
         "无法读取：", false},
        {"plan at fault", profile, EOverride::kPlan, "", 2, badPlan, false,
         "计划文件 bad.csv 有错误，未开始：\n\n第 2 行", false},
        {"channels", profile, EOverride::kChannels, "6", 5, "", false, "", false},
        {"plan", profile, EOverride::kPlan, "", 2, plan, false, "", false},
        {"no override", profile, EOverride::kNone, "", 2, "", false, "", false},
    };
    for (const Case& c : cases) {
        ProductionPageModel model;
        model.FillPorts({port("/tmp/held"), port("/tmp/free")}, {}, {});
        model.CheckPort("/tmp/free", true);
        model.CheckPort("/tmp/held", c.checkHeld);
        model.SetProfilePath(c.profile);
        model.SetOverride(c.choice);
        model.SetSkipText(c.skip);
        model.SetChannelStart(c.from);
        model.SetPlanPath(c.plan);
        const SStartCheck check = model.CheckStart("/tmp/held");
        if (*c.words == '\0') {
            EXPECT_FALSE(check.refusal) << c.name << ": " << check.refusal->text;
            ASSERT_TRUE(check.start) << c.name;
            EXPECT_EQ(check.start->names, std::vector<std::string>{"free"}) << c.name;
            continue;
        }
        ASSERT_TRUE(check.refusal) << c.name;
        EXPECT_NE(check.refusal->text.find(c.words), std::string::npos)
            << c.name << ": " << check.refusal->text;
        EXPECT_EQ(check.refusal->focusSkip, c.focusSkip) << c.name;
    }

    ProductionPageModel noPort;
    noPort.SetProfilePath(profile);
    noPort.FillPorts({port("/tmp/a")}, {}, {});
    EXPECT_EQ(noPort.CheckStart("").refusal->text, "请至少勾选一个端口。");
    // Two ports of one short name are told apart by their paths.
    noPort.FillPorts({port("/tmp/a"), port("/tmp/b", "a")}, {}, {});
    noPort.CheckPort("/tmp/a", true);
    noPort.CheckPort("/tmp/b", true);
    EXPECT_EQ(noPort.CheckStart("").start->names, (std::vector<std::string>{"a", "/tmp/b"}));
}

// The day's log as the platform stores it holds a green station on channel
// 5: a run that may give 5 again asks first, "不开始" being the default.
TEST(ProductionPageModel, ChannelsGivenTodayAreAskedAbout)
{
    TempFolder folder;
    LogSetFolder(folder.Path());
    ASSERT_EQ(LogInit("prodmodel"), 1);
    LogGreenStation(5);

    ProductionPageModel model;
    model.SetProfilePath(folder.Write("p.json", "{}\n"));
    model.FillPorts({port("/tmp/a")}, {}, {});
    model.CheckPort("/tmp/a", true);
    model.SetOverride(EOverride::kChannels);
    model.SetChannelStart(3);
    SStartCheck check = model.CheckStart("");
    ASSERT_TRUE(check.start && check.start->givenToday);
    const SProductionQuestion& question = *check.start->givenToday;
    EXPECT_NE(question.text.find("今天已有基站写入了这些频道：5（见日志文件）"), std::string::npos)
        << question.text;
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"仍然开始", "不开始"}));
    EXPECT_FALSE(question.choice);

    model.SetSkipText("5");
    EXPECT_FALSE(model.CheckStart("").start->givenToday);
    model.SetOverride(EOverride::kNone); // no channels given out: nothing to ask
    EXPECT_FALSE(model.CheckStart("").start->givenToday);
    LogClose();
    LogSetFolder("");
}

// A red station lost part-way through its write-down on the run's highest
// channel may hold it: the field moves past it, and going back asks, as the
// day's log says that channel went in.
TEST(ProductionPageModel, ARedStationsChannelThatWentInIsNotGivenAgain)
{
    TempFolder folder;
    LogSetFolder(folder.Path());
    ASSERT_EQ(LogInit("prodmodel-red"), 1);
    ProductionPageModel model;
    model.SetProfilePath(folder.Write("p.json", "{}\n"));
    model.FillPorts({port("/tmp/a")}, {}, {});
    model.CheckPort("/tmp/a", true);
    model.SetOverride(EOverride::kChannels);
    model.SetChannelStart(5);
    model.StartRun(*model.CheckStart("").start);
    model.WorkerStarted("a");
    model.OnLine("a", resultLine(true, 5));
    const SProductionReaction red = model.OnLine(
        "a", R"({"event":"result","time":"10:00:19","station":2,"ok":false,"channel":6,)"
             R"("cause":"port-lost","dialogue":"write","step":1,"steps":12,"setting":"channel",)"
             R"("partlyWritten":true})");
    ASSERT_TRUE(red.row);
    model.StopNow();
    model.OnWorkerEnded("a", 0, false, true, "", "10:00:20");
    ASSERT_TRUE(model.RunEnded());
    EXPECT_EQ(model.ChannelStart(), 7) << "past 6, which may be in the red station";

    model.SetChannelStart(5);
    const SStartCheck again = model.CheckStart("");
    ASSERT_TRUE(again.start && again.start->givenToday);
    EXPECT_NE(again.start->givenToday->text.find("这些频道：5,6（"), std::string::npos)
        << again.start->givenToday->text;
    LogClose();
    LogSetFolder("");
}

// A plan row without a channel gives the profile's: with another such row, or
// a row naming that channel, two stations share it. 开始 asks first, naming
// the rows' lines, "不开始" the default. The rows carry the channel they give,
// so the worker is sent it and the port and a crashed worker's row show it.
TEST(ProductionPageModel, PlanRowsSharingAChannelAreAskedAbout)
{
    TempFolder folder;
    ProductionPageModel model;
    model.SetProfilePath(folder.Write("p.json", "{\"channel\": 21, \"sceneLevel\": 2}\n"));
    model.FillPorts({port("/tmp/a")}, {}, {});
    model.CheckPort("/tmp/a", true);
    model.SetOverride(EOverride::kPlan);
    model.SetPlanPath(folder.Write("plan.csv", "channel,password\n,111\n22\n21,333\n,444\n"));
    SStartCheck check = model.CheckStart("");
    ASSERT_FALSE(check.refusal);
    ASSERT_TRUE(check.start && check.start->sharedChannels);
    const SProductionQuestion& question = *check.start->sharedChannels;
    for (const char* says : {"计划文件 plan.csv 会让多台基站使用同一频道", "频道 21：第 2、4、5 行",
                             "频道一栏为空的行使用配置文件中的频道 21", "仍要开始吗？"})
        EXPECT_NE(question.text.find(says), std::string::npos) << says << "\n" << question.text;
    EXPECT_EQ(question.text.find("频道 22"), std::string::npos) << question.text;
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"仍然开始", "不开始"}));
    EXPECT_EQ(question.defaultIndex, 1);

    model.StartRun(std::move(*check.start));
    model.WorkerStarted("a");
    model.OnLine("a", R"({"event":"station","time":"10:00:00","station":1,"family":"QLX-BS",)"
                      R"("version":2334})");
    const SProductionReaction wanted =
        model.OnLine("a", R"({"event":"plan-wanted","time":"10:00:02","station":1})");
    ASSERT_EQ(wanted.commands.size(), 1u);
    EXPECT_EQ(wanted.commands[0].line, "21,111");
    EXPECT_EQ(model.Run()->Port("a").status, "正在写入，频道 21");
    model.OnWorkerEnded("a", 134, false, false, "", "10:00:05");
    ASSERT_EQ(model.Results().size(), 1u);
    EXPECT_EQ(model.Results()[0].channel, 21);

    // Without a channel in the profile a station keeps its own: nothing shared.
    model.SetProfilePath(folder.Write("q.json", "{\"sceneLevel\": 2}\n"));
    EXPECT_FALSE(model.CheckStart("").start->sharedChannels);
}

// 开始 as both windows carry it out: the plan file's question, then today's
// log's, each going on only on "仍然开始"; a refusal asks nothing.
TEST(ProductionPageModel, StartAsksItsQuestionsInTurn)
{
    TempFolder folder;
    LogSetFolder(folder.Path());
    ASSERT_EQ(LogInit("prodmodel-ask"), 1);
    LogGreenStation(21);

    ProductionPageModel model;
    model.SetProfilePath(folder.Write("p.json", "{\"channel\": 21}\n"));
    model.FillPorts({port("/tmp/a")}, {}, {});
    model.SetOverride(EOverride::kPlan);
    model.SetPlanPath(folder.Write("plan.csv", ",111\n,222\n"));
    std::vector<std::string> asked;
    std::vector<int> answers;
    const auto ask = [&](const SProductionQuestion& question) {
        asked.push_back(question.text.substr(0, question.text.find('\n')));
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };

    // No port checked: refused, nothing asked.
    SStartOrder order = model.PrepareStart("", "/opt/worker", ask);
    ASSERT_TRUE(order.message);
    EXPECT_EQ(order.message->text, "请至少勾选一个端口。");
    EXPECT_FALSE(order.start);
    EXPECT_TRUE(asked.empty());

    model.CheckPort("/tmp/a", true);
    const struct {
        std::vector<int> answers;
        size_t asked;
        bool starts;
    } cases[] = {{{1}, 1, false}, {{0, 1}, 2, false}, {{0, 0}, 2, true}};
    for (const auto& c : cases) {
        asked.clear();
        answers = c.answers;
        order = model.PrepareStart("", "/opt/worker", ask);
        ASSERT_EQ(asked.size(), c.asked);
        EXPECT_NE(asked[0].find("计划文件 plan.csv"), std::string::npos) << asked[0];
        if (c.asked > 1) {
            EXPECT_NE(asked[1].find("今天已有基站写入了这些频道：21"), std::string::npos)
                << asked[1];
        }
        EXPECT_FALSE(order.message);
        EXPECT_EQ(order.start.has_value(), c.starts);
    }
    EXPECT_EQ(order.program, "/opt/worker");
    EXPECT_EQ(order.start->names, std::vector<std::string>{"a"});
    LogClose();
    LogSetFolder("");
}

TEST(ProductionPageModel, WorkerCommandLine)
{
    TempFolder folder;
    ProductionPageModel model;
    const std::string profile = folder.Write("p.json", "{}\n");
    model.SetProfilePath(profile);
    model.FillPorts({port("/dev/ttyUSB0")}, {}, {});
    model.CheckPort("/dev/ttyUSB0", true);
    model.StartRun(*model.CheckStart("").start);
    EXPECT_EQ(model.WorkerArguments("/var/log/q", {"--fast-link"}, "/dev/ttyUSB0"),
              (std::vector<std::string>{"--log-dir", "/var/log/q", "--fast-link", "write", "--port",
                                        "/dev/ttyUSB0", "--profile", profile, "--verify",
                                        "--events", "--repeat", "--plan", "-"}));
    // Without a log folder the worker finds its own.
    EXPECT_EQ(model.WorkerArguments("", {}, "COM3").front(), "write");
}

TEST(ProductionPageModel, StopChoiceAndItsAnswers)
{
    ProductionPageModel model;
    EXPECT_FALSE(model.StopQuestion(false)) << "nothing runs";
    const std::optional<SProductionQuestion> first = model.StopQuestion(true);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->choice);
    EXPECT_EQ(first->buttons,
              (std::vector<std::string>{"完成正在写入的基站后停止", "立即停止", "继续运行"}));
    EXPECT_EQ(first->defaultIndex, 0);
    EXPECT_EQ(first->escapeIndex, 2);
    const EStopAction idle[] = {EStopAction::kFinishThenStop, EStopAction::kStopNow,
                                EStopAction::kNone};
    for (int answer = 0; answer < 3; ++answer)
        EXPECT_EQ(model.StopAnswered(answer), idle[answer]) << answer;

    // While finishing, only 立即停止 is left to ask about.
    model.FinishThenStop();
    const std::optional<SProductionQuestion> second = model.StopQuestion(true);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->choice);
    EXPECT_EQ(second->buttons, (std::vector<std::string>{"立即停止", "继续等待"}));
    EXPECT_EQ(model.StopAnswered(0), EStopAction::kStopNow);
    EXPECT_EQ(model.StopAnswered(1), EStopAction::kNone);
    model.StopNow();
    EXPECT_FALSE(model.StopQuestion(true)) << "already stopping";
}

TEST(ProductionPageModel, ExportFileNames)
{
    const std::string name = ProductionPageModel::ExportFileName(std::time(nullptr));
    EXPECT_EQ(name.rfind("批量配置-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("批量配置-20261215-1301.csv").size()) << name;
    EXPECT_EQ(ProductionPageModel::ExportPath("/tmp/out"), "/tmp/out.csv");
    EXPECT_EQ(ProductionPageModel::ExportPath("/tmp/out.txt"), "/tmp/out.txt");
    EXPECT_EQ(ProductionPageModel::ExportPath(""), "") << "cancelled";
}

TEST(ProductionPageModel, PortListAndStatus)
{
    ProductionPageModel model;
    model.FillPorts({port("/tmp/fixed")}, {port("/tmp/found"), port("/tmp/fixed")}, {});
    model.CheckPort("/tmp/found", true);
    ASSERT_EQ(model.Ports().size(), 2u);
    // A refill keeps the checks; a port a worker holds stays listed.
    model.FillPorts({port("/tmp/fixed")}, {}, {"/tmp/found"});
    ASSERT_EQ(model.Ports().size(), 2u);
    EXPECT_TRUE(model.Ports()[1].checked);
    model.FillPorts({port("/tmp/fixed")}, {}, {});
    EXPECT_EQ(model.Ports().size(), 1u);
    EXPECT_FALSE(model.CheckPort("/tmp/found", true));

    const SPortStatus held = model.PortStatus("/tmp/fixed", "/tmp/fixed", nullptr);
    EXPECT_EQ(held.text, "已在“常规设置”页打开，不能用于批量配置");
    EXPECT_EQ(held.tip, held.text);
    EXPECT_EQ(model.PortStatus("/tmp/fixed", "", nullptr).text, "");
}

// The files chosen for the profile and the plan are checked at once, with
// the words 开始 would give, so a bad file is known before the stations are.
TEST(ProductionPageModel, ChosenFilesAreCheckedAtOnce)
{
    TempFolder folder;
    ProductionPageModel model;
    EXPECT_FALSE(model.ProfileChosen(folder.Write("p.json", "{\"sceneLevel\": 2}\n")));
    const auto badProfile = model.ProfileChosen(folder.Write("bad.json", "{\"sceneLevel\": 9}\n"));
    ASSERT_TRUE(badProfile);
    EXPECT_EQ(badProfile->text.rfind("配置文件 bad.json 不能使用：", 0), 0u) << badProfile->text;

    EXPECT_FALSE(model.PlanChosen(folder.Write("plan.csv", "channel,password\n5\n6,888888\n")));
    const auto badPlan = model.PlanChosen(folder.Write("bad.csv", "5\n91\n"));
    ASSERT_TRUE(badPlan);
    EXPECT_EQ(badPlan->text.rfind("计划文件 bad.csv 有错误：\n\n第 2 行", 0), 0u) << badPlan->text;
    EXPECT_EQ(model.PlanPath(), folder.Path() + "/bad.csv") << "the field keeps the choice";
    const auto missing = model.PlanChosen(folder.Path() + "/none.csv");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->text.find("无法读取："), std::string::npos);
}

// A port typed in: listed and checked, kept through refreshes until a
// listing shows the same device; a listed one typed again is just checked;
// a name the system does not know is refused.
TEST(ProductionPageModel, ATypedPortJoinsTheList)
{
    ProductionPageModel model;
    model.FillPorts({port("/tmp/fixed")}, {}, {});
    EXPECT_FALSE(model.AddTypedPort("   ", true));
    const std::optional<SProductionMessage> unknown = model.AddTypedPort("/dev/nothing", false);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->text,
              "没有这个设备：/dev/nothing。请检查端口名称，以及串口适配器是否已插好。");
    EXPECT_EQ(model.Ports().size(), 1u);

    EXPECT_FALSE(model.AddTypedPort(" /tmp/by-id-link ", true));
    ASSERT_EQ(model.Ports().size(), 2u);
    EXPECT_EQ(model.Ports()[1].info.path, "/tmp/by-id-link");
    EXPECT_TRUE(model.Ports()[1].checked);
    model.FillPorts({port("/tmp/fixed")}, {}, {});
    ASSERT_EQ(model.Ports().size(), 2u) << "a refresh keeps it";
    EXPECT_TRUE(model.Ports()[1].checked);

    EXPECT_FALSE(model.AddTypedPort("/tmp/fixed", false)) << "listed: just checked";
    EXPECT_EQ(model.Ports().size(), 2u);
    EXPECT_TRUE(model.Ports()[0].checked);
    // A listing that shows the same device takes its place.
    model.FillPorts({port("/tmp/fixed"), port("/tmp/by-id-link")}, {}, {});
    EXPECT_EQ(model.Ports().size(), 2u);
}

// Two runs by channels: rows and beeps, the field moving past the highest
// green channel, rows kept across runs until exported.
TEST(ProductionPageModel, RunsByChannelsFromStartToEnd)
{
    TempFolder folder;
    ProductionPageModel model;
    model.SetProfilePath(folder.Write("p.json", "{}\n"));
    model.FillPorts({port("/tmp/a")}, {}, {});
    model.CheckPort("/tmp/a", true);
    model.SetOverride(EOverride::kChannels);
    model.SetChannelStart(5);
    model.SetSkipText("7");
    model.StartRun(*model.CheckStart("").start);
    model.WorkerStarted("a");
    EXPECT_EQ(model.Controls(true).nextChannel, "下一个频道：5");

    const SProductionReaction green = model.OnLine("a", resultLine(true, 6));
    ASSERT_TRUE(green.row);
    EXPECT_EQ(green.row->beeps, 1);
    const SProductionReaction red = model.OnLine("a", resultLine(false, 8));
    ASSERT_TRUE(red.row);
    EXPECT_EQ(red.row->beeps, 2);
    EXPECT_EQ(model.Results().size(), 2u);
    EXPECT_EQ(model.UnexportedRows(), 2);
    EXPECT_TRUE(model.Controls(false).exportEnabled);

    // Asked to stop: the worker's end is no crash, nothing restarts.
    model.StopNow();
    const SProductionReaction ended = model.OnWorkerEnded("a", 0, false, true, "", "10:00:10");
    EXPECT_FALSE(ended.restart);
    EXPECT_TRUE(model.RunEnded());
    EXPECT_EQ(model.ChannelStart(), 8) << "past 6, the highest green; 7 is skipped";
    EXPECT_NE(model.Summary().find("批量配置已结束"), std::string::npos) << model.Summary();
    EXPECT_FALSE(model.Ending());

    model.Exported();
    EXPECT_EQ(model.UnexportedRows(), 0);
    EXPECT_EQ(model.Csv().rfind("\xEF\xBB\xBF", 0), 0u);
    model.StartRun(*model.CheckStart("").start);
    model.OnLine("a", resultLine(true, 90)); // none left after it
    model.OnWorkerEnded("a", 0, false, true, "", "10:00:20");
    model.RunEnded();
    EXPECT_EQ(model.ChannelStart(), ProductionPageModel::kLastChannel);
    EXPECT_EQ(model.Results().size(), 3u);
    EXPECT_EQ(model.Results().back().run, 2);
    EXPECT_EQ(model.UnexportedRows(), 1);
}

} // namespace

// The channel field as typed in a window that does not bound it itself:
// only a whole channel of the channels' range moves the start.
TEST(ProductionPageModel, ChannelStartTypedTakesOnlyAChannel)
{
    struct Case {
        const char* typed;
        bool taken;
        int start;
    };
    const Case cases[] = {
        {"1", false, 7},  {"2", true, 2}, {"90", true, 90}, {"91", false, 7},
        {"5x", false, 7}, {"", false, 7}, {"7", false, 7},  {" 8", true, 8},
    };
    for (const Case& c : cases) {
        ProductionPageModel model;
        model.SetChannelStart(7);
        EXPECT_EQ(model.ChannelStartTyped(c.typed), c.taken) << '"' << c.typed << '"';
        EXPECT_EQ(model.ChannelStart(), c.start) << '"' << c.typed << '"';
    }
}
