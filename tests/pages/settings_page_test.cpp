// The settings page model as a whole, driven the way a front end drives it:
// operator actions and core notifications in, reactions and the view out.
// No toolkit, no link: the tests play the core's part.
#include "pages/settings_page_model.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/link_state.h"
#include "protocol/settings_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace qlx::pages
{
namespace
{

namespace fs = std::filesystem;

class MemoryValues final : public IRememberedValues
{
public:
    std::string Get(const std::string& key) const override
    {
        const auto found = values.find(key);
        return found != values.end() ? found->second : std::string();
    }
    void Set(const std::string& key, const std::string& value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

SSerInfo Port(const std::string& path, const std::string& name)
{
    return SSerInfo{path, name, name + " (test)", false, ""};
}

SNotification Note(int code, int flag = 0, int step = 0, int steps = 0, std::string text = {})
{
    SNotification note;
    note.code = code;
    note.flag = flag;
    note.step = step;
    note.steps = steps;
    note.text = std::move(text);
    return note;
}

// A station's record as a complete read-back leaves it.
SBsSettings StationRecord()
{
    SBsSettings s;
    s.channel = 12;
    s.password = 4321;
    s.sceneLevel = 3;
    s.bgSuppressOn = 1;
    s.bgSuppressLevel = 2;
    s.returnVolume = 50;
    s.tallyType = 1;
    s.gpioType = 0;
    s.echoCancel = 1;
    s.powerLevel = 2;
    s.switcherBrand = 1;
    s.switcherModel = 0;
    for (const SSettingInfo& setting : SettingTable())
        SetReadMark(&s, setting.field, EReadMark::kRead);
    return s;
}

class SettingsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder =
            fs::temp_directory_path() /
            ("settings-page-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // Brand 0 without a switcher (models 0 and 1), brand 1 with two
        // models, brand 2 with one.
        std::ofstream(folder / "catalogue.txt") << "0,通用并口,GPIO,0,并口通断,GPIO-A,0,0\n"
                                                   "0,通用并口,GPIO,1,并口电平,GPIO-B,0,1\n"
                                                   "1,品牌甲,BrandA,0,甲型一,A1,1,0\n"
                                                   "1,品牌甲,BrandA,1,甲型二,A2,2,1\n"
                                                   "2,品牌乙,BrandB,0,乙型一,B1,3,0\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    SettingsPageModel& Make(std::vector<SSerInfo> found = {Port("/dev/ttyUSB0", "ttyUSB0")})
    {
        SSettingsPageOptions options;
        options.fixedPorts = {Port("/tmp/demo", "demo")};
        options.cataloguePath = [this](int) { return (folder / "catalogue.txt").string(); };
        options.listPorts = [this](std::vector<SSerInfo>& out) { out = listed; };
        options.remembered = &remembered;
        listed = std::move(found);
        model.emplace(std::move(options));
        start = model->Start();
        return *model;
    }

    // Opens the first listed port and plays a station that powers on, logs
    // in and is read back with `record`.
    SettingsPageModel& Connect(const SBsSettings& record = StationRecord(), int version = 2334)
    {
        SettingsPageModel& m = Make();
        m.SelectPort(1);
        const SSettingsReaction open = m.ClickOpen();
        EXPECT_TRUE(open.openPort);
        m.OpenSucceeded();
        m.OnNotification(Note(WM_LINK_BANNER, kFamilyQlx, version));
        EXPECT_EQ(m.OnNotification(Note(WM_CFG_CONNECTED)).start, EDialogueStart::kReadBack);
        ReadBack(record);
        return m;
    }

    void ReadBack(const SBsSettings& record)
    {
        SettingsPageModel& m = *model;
        m.LaunchRequested();
        m.OnNotification(Note(WM_DLG_STARTED, kDialogueReadBack));
        m.WorkerRecord() = record;
        // In the order the read-back posts them.
        last = m.OnNotification(Note(WM_CFG_GETRESULT, 1));
        m.OnNotification(Note(WM_CFG_SHOWSETTINGS));
        m.OnNotification(Note(WM_CFG_RELOADTALLY));
        m.OnNotification(Note(WM_DLG_ENDED, kDialogueReadBack, 12));
    }

    fs::path folder;
    MemoryValues remembered;
    std::vector<SSerInfo> listed;
    std::optional<SettingsPageModel> model;
    SSettingsReaction start;
    SSettingsReaction last;
};

const SControlView& Control(const SSettingsView& view, EControl control)
{
    return view.controls[static_cast<int>(control)];
}

TEST_F(SettingsPage, PortListFixedFirstNoneTwiceAndTheChoiceKept)
{
    SettingsPageModel& m = Make({Port("/tmp/demo", "demo"), Port("/dev/ttyUSB0", "ttyUSB0"),
                                 Port("/dev/ttyUSB1", "ttyUSB1")});
    EXPECT_EQ(m.View().portItems,
              (std::vector<std::string>{"demo (test)", "ttyUSB0 (test)", "ttyUSB1 (test)"}));
    EXPECT_EQ(m.View().portSelected, 0);

    // 刷新 starts from the first entry; adapters coming and going keep the
    // chosen one while it is listed.
    m.SelectPort(2);
    listed = {Port("/dev/ttyUSB1", "ttyUSB1")};
    EXPECT_TRUE(m.PortsChanged().settlePorts);
    m.PortsSettled();
    EXPECT_EQ(m.View().portSelected, 1);
    EXPECT_EQ(m.View().portText, "ttyUSB1 (test)");
    m.RefreshPorts();
    EXPECT_EQ(m.View().portSelected, 0);
}

TEST_F(SettingsPage, APortClosedOrLostHereIsListedAgainAndStaysChosen)
{
    // The listing made when the port closes runs while the link still holds
    // it (or the adapter is out), so it misses the port: the page lists again
    // once the link has let go, and the port's path waits in the box for an
    // entry, whatever else comes and goes meanwhile.
    SettingsPageModel& m = Make({Port("/dev/ttyUSB0", "ttyUSB0"), Port("/dev/ttyUSB1", "ttyUSB1")});
    m.SelectPort(2);
    ASSERT_TRUE(m.ClickOpen().openPort);
    m.OpenSucceeded();
    listed = {Port("/dev/ttyUSB0", "ttyUSB0")}; // held by the link
    const SSettingsReaction close = m.ClickOpen();
    EXPECT_TRUE(close.closePort);
    EXPECT_TRUE(close.settlePorts);
    EXPECT_EQ(m.View().portSelected, -1);
    EXPECT_EQ(m.View().portText, "/dev/ttyUSB1");

    listed = {Port("/dev/ttyACM0", "ttyACM0"), Port("/dev/ttyUSB0", "ttyUSB0")};
    m.PortsSettled(); // another adapter, and still not this one
    EXPECT_EQ(m.View().portSelected, -1);
    EXPECT_EQ(m.View().portText, "/dev/ttyUSB1");
    listed.push_back(Port("/dev/ttyUSB1", "ttyUSB1"));
    m.PortsSettled();
    EXPECT_EQ(m.View().portSelected, 3);
    EXPECT_EQ(m.View().portText, "ttyUSB1 (test)");

    // A lost port the same way.
    ASSERT_TRUE(m.ClickOpen().openPort);
    m.OpenSucceeded();
    listed = {Port("/dev/ttyACM0", "ttyACM0")};
    EXPECT_TRUE(m.OnNotification(Note(WM_LINK_LOST, 0, 0, 0, "Input/output error")).settlePorts);
    m.PortsSettled();
    EXPECT_EQ(m.View().portText, "/dev/ttyUSB1");
    listed.push_back(Port("/dev/ttyUSB1", "ttyUSB1"));
    m.PortsSettled();
    EXPECT_EQ(m.View().portText, "ttyUSB1 (test)");
}

TEST_F(SettingsPage, AFailedListingIsLoggedAndTheFixedEntriesStay)
{
    SSettingsPageOptions options;
    options.fixedPorts = {Port("/tmp/demo", "demo")};
    options.cataloguePath = [this](int) { return (folder / "catalogue.txt").string(); };
    options.listPorts = [](std::vector<SSerInfo>&) { throw PortDiscoveryError("no sysfs"); };
    SettingsPageModel m(std::move(options));
    const SSettingsReaction r = m.Start();
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_NE(r.logLines[0].find("串口列表获取失败：no sysfs"), std::string::npos);
    EXPECT_EQ(m.View().portItems.size(), 1u);
}

TEST_F(SettingsPage, WhatOpenOpens)
{
    struct SCase {
        const char* name;
        int index;
        std::string text;
        std::optional<std::string> opens;
    };
    const SCase cases[] = {
        {"listed entry", 1, "ttyUSB0 (test)", "/dev/ttyUSB0"},
        {"entry's text edited", 1, "/dev/ttyS3", "/dev/ttyS3"},
        {"typed path, no entry", -1, "  /dev/pts/7 ", "/dev/pts/7"},
        {"nothing", -1, "  ", std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsPageModel& m = Make();
        m.SelectPort(c.index);
        m.EditPortText(c.text);
        const SSettingsReaction r = m.ClickOpen();
        ASSERT_EQ(r.openPort.has_value(), c.opens.has_value());
        if (c.opens) {
            EXPECT_EQ(r.openPort->path, *c.opens);
        }
    }
}

// A port the window's own production run holds is not opened: the operator
// is told which tab uses it, not that "another program" does.
TEST_F(SettingsPage, APortTheProductionRunHoldsIsNotOpened)
{
    SettingsPageModel& m = Make();
    m.SetProductionPortQuery([](const std::string& path) { return path == "/dev/ttyUSB0"; });
    m.SelectPort(1);
    SSettingsReaction r = m.ClickOpen();
    EXPECT_FALSE(r.openPort);
    ASSERT_TRUE(r.message);
    EXPECT_NE(r.message->text.find("正由本程序“批量配置”页的批量配置使用"), std::string::npos)
        << r.message->text;
    EXPECT_FALSE(m.View().portOpen);
    m.EditPortText("/dev/ttyS3");
    r = m.ClickOpen();
    ASSERT_TRUE(r.openPort);
    EXPECT_FALSE(r.message);
}

TEST_F(SettingsPage, OpenCloseAndTheRememberedPort)
{
    SettingsPageModel& m = Make();
    m.SelectPort(-1);
    m.EditPortText("/dev/pts/9");
    ASSERT_TRUE(m.ClickOpen().openPort);

    // Refused by the system: a message, and the port stays closed.
    SPortFailure busy;
    busy.cause = EPortFailure::kBusy;
    const SSettingsReaction refused = m.OpenFailed(busy);
    ASSERT_TRUE(refused.message);
    EXPECT_EQ(refused.message->text.rfind("端口打开失败", 0), 0u);
    EXPECT_FALSE(m.View().portOpen);

    m.OpenSucceeded();
    SSettingsView view = m.View();
    EXPECT_TRUE(view.portOpen);
    EXPECT_FALSE(view.portChoosable);
    EXPECT_EQ(view.openButtonText, "关闭端口(&C)");
    EXPECT_EQ(m.OpenPortPath(), "/dev/pts/9");

    // Closing remembers it, and a typed path no listing shows stays in the box.
    EXPECT_TRUE(m.ClickOpen().closePort);
    EXPECT_EQ(remembered.values[kLastPortKey], "/dev/pts/9");
    view = m.View();
    EXPECT_EQ(view.portSelected, -1);
    EXPECT_EQ(view.portText, "/dev/pts/9");
    EXPECT_EQ(view.openButtonText, "打开端口(&O)");
}

TEST_F(SettingsPage, ALostPortIsLoggedClosedAndSaid)
{
    SettingsPageModel& m = Connect();
    const SSettingsReaction r = m.OnNotification(Note(WM_LINK_LOST, 0, 0, 0, "EIO"));
    EXPECT_TRUE(r.closePort);
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_NE(r.logLines[0].find("端口已断开："), std::string::npos);
    EXPECT_NE(m.View().status.find("已断开"), std::string::npos);
    EXPECT_FALSE(m.View().setEnabled);
    // A second report of the same loss does nothing.
    EXPECT_FALSE(m.OnNotification(Note(WM_LINK_LOST, 0, 0, 0, "EIO")).closePort);
}

// The status line says what the last thing the operator started came to,
// in the failure colour when it fell short, until the operator acts again:
// a read that left settings out or found values the page cannot take, a
// port lost under a write-down, a port that did not open, and a success.
TEST_F(SettingsPage, TheStatusLineSaysWhatHappened)
{
    SBsSettings unread = StationRecord();
    SetReadMark(&unread, &SBsSettings::powerLevel, EReadMark::kUnread);
    SBsSettings outside = StationRecord();
    outside.channel = 95;
    outside.returnVolume = 55;
    outside.powerLevel = 10;
    const std::string power = ControlWords(EControl::kPower);
    const std::string volume = ControlWords(EControl::kReturnVolume);
    const std::string channel = ControlWords(EControl::kChannel);
    struct Case {
        const char* what;
        std::function<void(SettingsPageModel&)> act;
        std::string status;
        bool failed;
    };
    const Case cases[] = {
        {"a complete read", [](SettingsPageModel&) {},
         "已连接 QLX-BS，固件版本 2.334　|　获取配置成功", false},
        {"a read that left a setting out", [&](SettingsPageModel&) { ReadBack(unread); },
         "读取不完整：" + power + "未能读出，请改正后再按“设置”", true},
        {"a read of values the page cannot take", [&](SettingsPageModel&) { ReadBack(outside); },
         "读取不完整：" + channel + "、" + volume + "、" + power +
             "的值超出范围，请改正后再按“设置”",
         true},
        {"the port lost under a write-down",
         [](SettingsPageModel& m) {
             m.ClickSet();
             m.LaunchRequested();
             m.OnNotification(Note(WM_DLG_STARTED, kDialogueWriteDown));
             m.OnNotification(Note(WM_LINK_LOST, 0, 0, 0, "EIO"));
             SNotification failed = Note(WM_DLG_FAILED, kDialogueWriteDown, 4, 12, "bgSuppressOn");
             failed.cause = kCausePortLost;
             m.OnNotification(failed);
             m.OnNotification(Note(WM_CFG_SETRESULT, 0));
         },
         "写入失败：第 4/12 步（背景声抑制开关），端口已断开，基站可能只写入了部分设置", true},
        {"a port that would not open",
         [](SettingsPageModel& m) {
             m.ClickOpen(); // closes
             m.ClickOpen();
             m.OpenFailed(SPortFailure{EPortFailure::kPermission, 13, "Permission denied"});
         },
         "端口未打开　|　端口 ttyUSB0 打开失败：没有权限使用该端口（Permission denied）", true},
        {"a write that went through",
         [](SettingsPageModel& m) {
             m.ClickSet();
             m.LaunchRequested();
             m.OnNotification(Note(WM_DLG_STARTED, kDialogueWriteDown));
             m.OnNotification(Note(WM_CFG_SETRESULT, 1));
             m.OnNotification(Note(WM_DLG_ENDED, kDialogueWriteDown, 12));
         },
         "　|　配置成功", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsPageModel& m = Connect();
        c.act(m);
        EXPECT_NE(m.View().status.find(c.status), std::string::npos) << m.View().status;
        EXPECT_EQ(m.View().statusFailed, c.failed) << m.View().status;
        // The operator acting again lets it go.
        if (m.ReadEnabled()) {
            m.ClickRead();
            EXPECT_FALSE(m.View().statusFailed) << m.View().status;
            EXPECT_EQ(m.View().status.find(c.status), std::string::npos) << m.View().status;
        }
    }
    // What the page cannot take is named once in the pane after the read, and
    // 设置 names all of it in one message, the channel's box first.
    SettingsPageModel& m = Connect();
    ReadBack(outside);
    ASSERT_FALSE(last.postedLines.empty());
    EXPECT_EQ(last.postedLines.front(), "获取配置不完整！\r\n");
    const SSettingsReaction set = m.ClickSet();
    ASSERT_TRUE(set.message);
    EXPECT_EQ(set.start, EDialogueStart::kNone);
    EXPECT_EQ(set.message->focus, static_cast<int>(EControl::kChannel));
    for (const std::string& name : {channel, volume, power})
        EXPECT_NE(set.message->text.find(name), std::string::npos) << set.message->text;
    EXPECT_EQ(set.message->text.rfind("以下 3 项设置改正后才能写入：", 0), 0u) << set.message->text;
}

// Changes typed or chosen by hand are marked as a loaded profile's are, and
// the status line says the page holds what the station does not, until they
// are written or taken back.
TEST_F(SettingsPage, ChangesByHandAreMarkedUntilWritten)
{
    SettingsPageModel& m = Connect();
    const auto marked = [&m] {
        std::vector<EControl> shown;
        for (int k = 0; k < kControlCount; ++k)
            if (m.View().controls[k].marked)
                shown.push_back(static_cast<EControl>(k));
        return shown;
    };
    const std::string unwritten = "有未写入的修改";
    EXPECT_TRUE(marked().empty());
    m.EditText(EControl::kChannel, "44");
    m.ChooseItem(EControl::kPower, 0);
    EXPECT_EQ(marked(), (std::vector<EControl>{EControl::kChannel, EControl::kPower}));
    EXPECT_NE(m.View().status.find(unwritten), std::string::npos) << m.View().status;
    EXPECT_FALSE(m.View().statusFailed);
    // Typed back to what the station holds: nothing left to write.
    m.EditText(EControl::kChannel, "12");
    EXPECT_EQ(marked(), std::vector<EControl>{EControl::kPower});
    // Written: the station holds it now.
    ASSERT_EQ(m.ClickSet().start, EDialogueStart::kWriteDown);
    m.LaunchRequested();
    m.OnNotification(Note(WM_DLG_STARTED, kDialogueWriteDown));
    m.OnNotification(Note(WM_CFG_SETRESULT, 1));
    m.OnNotification(Note(WM_CFG_SHOWSETTINGS));
    m.OnNotification(Note(WM_DLG_ENDED, kDialogueWriteDown, 12));
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(m.View().status.find(unwritten), std::string::npos) << m.View().status;
}

// A newcomer is told what to do next: the status line of a closed port, and
// why 设置 and the empty settings cannot be used, at each step until the
// station has been read.
TEST_F(SettingsPage, WhatToDoNextIsSaidUntilTheStationIsRead)
{
    SettingsPageModel& m = Make();
    EXPECT_EQ(m.View().status, std::string("端口未打开") + kClosedHint);
    const auto why = [&m] { return m.View().setToolTip; };
    EXPECT_NE(why().find("请先打开"), std::string::npos);
    EXPECT_EQ(Control(m.View(), EControl::kChannel).toolTip, why());
    m.SelectPort(1);
    ASSERT_TRUE(m.ClickOpen().openPort);
    m.OpenSucceeded();
    EXPECT_NE(m.View().status.find("请给基站上电"), std::string::npos) << m.View().status;
    EXPECT_NE(why().find("请给基站上电"), std::string::npos);
    m.OnNotification(Note(WM_LINK_BANNER, kFamilyQlx, 2334));
    EXPECT_NE(why().find("正在登录"), std::string::npos);
    m.OnNotification(Note(WM_CFG_CONNECTED));
    ReadBack(StationRecord());
    EXPECT_TRUE(m.View().setEnabled);
    EXPECT_EQ(why(), "");
    EXPECT_EQ(Control(m.View(), EControl::kChannel).toolTip, "");
}

TEST_F(SettingsPage, AReadBackFillsTheControlsAndTheLists)
{
    SettingsPageModel& m = Connect();
    EXPECT_EQ(last.postedLines, (std::vector<std::string>{"获取配置成功！\r\n"}));
    const SSettingsView view = m.View();
    EXPECT_EQ(Control(view, EControl::kChannel).text, "12");
    EXPECT_EQ(Control(view, EControl::kPassword).text, "4321");
    EXPECT_EQ(Control(view, EControl::kScene).selected, 3);
    EXPECT_EQ(Control(view, EControl::kBgSuppress).selected, 2);
    EXPECT_EQ(Control(view, EControl::kBrand).items,
              (std::vector<std::string>{"通用并口", "品牌甲", "品牌乙"}));
    EXPECT_EQ(Control(view, EControl::kBrand).selected, 1);
    EXPECT_EQ(Control(view, EControl::kModel).items,
              (std::vector<std::string>{"甲型一", "甲型二"}));
    EXPECT_TRUE(view.setEnabled);
    EXPECT_FALSE(m.UnwrittenChanges());
    // A switcher brings its own interface and input mode.
    EXPECT_FALSE(Control(view, EControl::kTallyType).enabled);
    EXPECT_TRUE(Control(view, EControl::kScene).enabled);
}

TEST_F(SettingsPage, NumbersTheCatalogueDoesNotListAreOfferedByNumber)
{
    SBsSettings record = StationRecord();
    record.switcherBrand = 4;
    record.switcherModel = 2;
    SettingsPageModel& m = Connect(record);
    const SSettingsView view = m.View();
    EXPECT_EQ(Control(view, EControl::kBrand).items,
              (std::vector<std::string>{"通用并口", "品牌甲", "品牌乙", "编号 3", "编号 4"}));
    EXPECT_EQ(Control(view, EControl::kBrand).selected, 4);
    EXPECT_EQ(Control(view, EControl::kModel).items,
              (std::vector<std::string>{"编号 0", "编号 1", "编号 2"}));
}

TEST_F(SettingsPage, ABrandOrModelChosenBringsItsDefaults)
{
    struct SCase {
        EControl control;
        int index;
        int tally, gpio, model;
        bool listsFree;
    };
    SettingsPageModel& m = Connect();
    const SCase steps[] = {
        {EControl::kBrand, 2, 3, 0, 0, false}, {EControl::kBrand, 0, 0, 0, 0, true},
        {EControl::kModel, 1, 0, 1, 1, true},  {EControl::kBrand, 1, 1, 0, 0, false},
        {EControl::kModel, 1, 2, 1, 1, false},
    };
    for (const SCase& c : steps) {
        m.ChooseItem(c.control, c.index);
        const SSettingsView view = m.View();
        EXPECT_EQ(Control(view, EControl::kTallyType).selected, c.tally);
        EXPECT_EQ(Control(view, EControl::kGpio).selected, c.gpio);
        EXPECT_EQ(Control(view, EControl::kModel).selected, c.model);
        EXPECT_EQ(Control(view, EControl::kGpio).enabled, c.listsFree);
    }
    EXPECT_TRUE(m.UnwrittenChanges());
}

TEST_F(SettingsPage, SetChecksTheEditsFirst)
{
    struct SCase {
        const char* channel;
        const char* password;
        std::string words;
        EControl focus;
    };
    const SCase cases[] = {
        {"", "1", "请输入一个整数。", EControl::kChannel},
        {"abc", "1", "请输入一个整数。", EControl::kChannel},
        {"12", "x", "请输入一个整数。", EControl::kPassword},
        {"100000", "1", "频道：请输入 2 至 90 之间的整数。", EControl::kChannel},
        {"12", "-5", "通信密码：请输入 1 至 999999999 之间的整数。", EControl::kPassword},
    };
    SettingsPageModel& m = Connect();
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " / " + c.password);
        m.EditText(EControl::kChannel, c.channel);
        m.EditText(EControl::kPassword, c.password);
        const SSettingsReaction r = m.ClickSet();
        ASSERT_TRUE(r.message);
        EXPECT_EQ(r.message->text.rfind(c.words, 0), 0u) << r.message->text;
        EXPECT_EQ(r.message->focus, static_cast<int>(c.focus));
        EXPECT_TRUE(r.message->selectAll);
        EXPECT_EQ(r.start, EDialogueStart::kNone);
    }
}

TEST_F(SettingsPage, SetRefusesAValueTheStationDidNotGive)
{
    SBsSettings record = StationRecord();
    SetReadMark(&record, &SBsSettings::powerLevel, EReadMark::kUnread);
    SettingsPageModel& m = Connect(record);
    EXPECT_NE(last.postedLines.back().find("以下设置未能从基站读出"), std::string::npos);
    const SSettingsReaction r = m.ClickSet();
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->focus, static_cast<int>(EControl::kPower));
    EXPECT_FALSE(r.message->selectAll);
    EXPECT_EQ(r.start, EDialogueStart::kNone);
}

TEST_F(SettingsPage, SetWritesTheControlsAndVerifyReadsThemBack)
{
    SettingsPageModel& m = Connect();
    m.SetVerifyAfterWrite(true);
    EXPECT_EQ(remembered.values[kVerifyAfterWriteKey], "true");
    m.EditText(EControl::kChannel, "33");
    m.ChooseItem(EControl::kPower, 4);
    const SSettingsReaction set = m.ClickSet();
    ASSERT_EQ(set.start, EDialogueStart::kWriteDown);
    EXPECT_EQ(m.Record().channel, 33);
    EXPECT_EQ(m.Record().powerLevel, ItemValue(SettingInfo(ESetting::kPowerLevel), 4));

    m.LaunchRequested();
    m.OnNotification(Note(WM_DLG_STARTED, kDialogueWriteDown));
    EXPECT_TRUE(m.View().progress.visible);
    const SSettingsReaction written = m.OnNotification(Note(WM_CFG_SETRESULT, 1));
    EXPECT_EQ(written.postedLines, (std::vector<std::string>{"配置成功！\r\n"}));
    EXPECT_EQ(written.start, EDialogueStart::kReadBack);
    m.OnNotification(Note(WM_CFG_SHOWSETTINGS));
    m.OnNotification(Note(WM_DLG_ENDED, kDialogueWriteDown, 12));
    EXPECT_FALSE(m.View().progress.visible);

    // The station kept another channel: the check names it and marks it.
    SBsSettings kept = m.Record();
    kept.channel = 34;
    ReadBack(kept);
    std::string pane;
    for (const std::string& line : last.logLines)
        pane += line;
    EXPECT_NE(pane.find("校验失败：1 项设置与写入的不同"), std::string::npos) << pane;
    EXPECT_NE(pane.find("写入 33，读回 34"), std::string::npos) << pane;
    EXPECT_TRUE(Control(m.View(), EControl::kChannel).marked);
    // The status line says it too, as a failure, and keeps saying it while
    // the page waits; the next write lets it go.
    EXPECT_TRUE(m.View().statusFailed);
    EXPECT_NE(m.View().status.find("校验失败：1 项设置与写入的不同（频道），请核对"),
              std::string::npos)
        << m.View().status;
    m.OnNotification(Note(WM_CFG_SHOWSETTINGS));
    EXPECT_TRUE(m.View().statusFailed);

    // Verified again with nothing different: passed, nothing marked.
    m.ClickSet();
    EXPECT_FALSE(m.View().statusFailed);
    m.OnNotification(Note(WM_CFG_SETRESULT, 1));
    ReadBack(m.Record());
    EXPECT_NE(last.logLines.back().find("校验通过"), std::string::npos);
    EXPECT_FALSE(Control(m.View(), EControl::kChannel).marked);
    EXPECT_FALSE(m.View().statusFailed);
    // The outcome stays on the status line, success as well as failure.
    EXPECT_NE(m.View().status.find("配置成功，校验通过"), std::string::npos) << m.View().status;
    EXPECT_EQ(m.View().status.find("校验失败"), std::string::npos) << m.View().status;
}

// A verify that finds many differences names the first few on the status
// line; 读取 lets the failure go.
TEST_F(SettingsPage, AFailedVerifyStaysOnTheStatusLineUntilTheNextRead)
{
    SettingsPageModel& m = Connect();
    m.SetVerifyAfterWrite(true);
    m.EditText(EControl::kChannel, "33");
    m.EditText(EControl::kPassword, "1111");
    ASSERT_EQ(m.ClickSet().start, EDialogueStart::kWriteDown);
    m.OnNotification(Note(WM_CFG_SETRESULT, 1));
    SBsSettings kept = StationRecord();
    kept.sceneLevel = 1;
    kept.powerLevel = 1;
    ReadBack(kept);
    const SSettingsView failed = m.View();
    EXPECT_TRUE(failed.statusFailed);
    EXPECT_NE(failed.status.find("校验失败：4 项设置与写入的不同（频道、场景声等级、通信密码等）"),
              std::string::npos)
        << failed.status;
    ASSERT_EQ(m.ClickRead().start, EDialogueStart::kReadBack);
    EXPECT_FALSE(m.View().statusFailed);
    EXPECT_EQ(m.View().status.find("校验失败"), std::string::npos);
}

TEST_F(SettingsPage, AnImportThatSentLinesReadsTheStationAgain)
{
    SettingsPageModel& m = Connect();
    m.OnNotification(Note(WM_DLG_STARTED, kDialogueImport));
    const SSettingsReaction ended = m.OnNotification(Note(WM_DLG_ENDED, kDialogueImport, 3));
    EXPECT_EQ(ended.start, EDialogueStart::kReadBack);
    EXPECT_NE(ended.logLines.at(0).find("导入已改变基站设置"), std::string::npos);
    EXPECT_EQ(Control(m.View(), EControl::kChannel).text, "");
    EXPECT_FALSE(m.View().setEnabled);
}

TEST_F(SettingsPage, ProfilesSavedAndLoadedWithTheirDifferences)
{
    SettingsPageModel& m = Connect();
    remembered.values[kProfileFolderKey] = "/somewhere";
    const SSettingsReaction choose = m.ClickSaveProfile();
    ASSERT_TRUE(choose.chooseProfile);
    EXPECT_TRUE(choose.chooseProfile->save);
    EXPECT_EQ(choose.chooseProfile->folder, "/somewhere");
    EXPECT_TRUE(m.ProfileChosen(true, "").failed); // cancelled

    m.EditText(EControl::kChannel, "21");
    const std::string path = (folder / "a.json").string();
    const SSettingsReaction saved = m.ProfileChosen(true, path);
    ASSERT_FALSE(saved.failed);
    EXPECT_EQ(remembered.values[kProfileFolderKey], folder.string());
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_NE(text.str().find("\"channel\": 21"), std::string::npos) << text.str();

    // A name saved without any dot gets the profiles' suffix.
    ASSERT_FALSE(m.ProfileChosen(true, (folder / "plain").string()).failed);
    EXPECT_TRUE(fs::exists(folder / "plain.json"));

    // Back to the station's channel, then the profile: only the channel differs.
    m.EditText(EControl::kChannel, "12");
    const SSettingsReaction loaded = m.ProfileChosen(false, path);
    ASSERT_FALSE(loaded.failed);
    EXPECT_NE(loaded.logLines.back().find("与基站不同的设置：频道"), std::string::npos)
        << loaded.logLines.back();
    EXPECT_EQ(Control(m.View(), EControl::kChannel).text, "21");
    EXPECT_TRUE(Control(m.View(), EControl::kChannel).marked);
    EXPECT_EQ(m.ValuesFrom(), EValuesFrom::kProfile);

    std::ofstream(folder / "bad.json") << "{ not json";
    const SSettingsReaction bad = m.ProfileChosen(false, (folder / "bad.json").string());
    EXPECT_TRUE(bad.failed);
    ASSERT_TRUE(bad.message);
    EXPECT_NE(bad.message->text.find("bad.json 不能载入，页面未改变"), std::string::npos);
    EXPECT_EQ(Control(m.View(), EControl::kChannel).text, "21");
}

// A profile holding settings the connected firmware does not offer says
// which of them 设置 will leave out.
TEST_F(SettingsPage, AProfileOfOtherFirmwareNamesWhatIsLeftOut)
{
    SettingsPageModel& m = Connect(StationRecord(), 2218); // no echo cancelling yet
    std::ofstream(folder / "newer.json")
        << R"({"channel": 30, "echoCancel": 1, "family": "QLX-BS"})";
    const SSettingsReaction loaded = m.ProfileChosen(false, (folder / "newer.json").string());
    ASSERT_FALSE(loaded.failed);
    std::string pane;
    for (const std::string& line : loaded.logLines)
        pane += line;
    EXPECT_NE(pane.find("不提供配置中的以下设置，不会写入：" + SettingWords("echoCancel")),
              std::string::npos)
        << pane;
    EXPECT_EQ(pane.find("不会写入：" + SettingWords("channel")), std::string::npos) << pane;
    // A profile the station takes whole says nothing of the kind.
    std::ofstream(folder / "plain.json") << R"({"channel": 31})";
    std::string plain;
    for (const std::string& line :
         m.ProfileChosen(false, (folder / "plain.json").string()).logLines)
        plain += line;
    EXPECT_EQ(plain.find("不提供"), std::string::npos) << plain;
}

TEST_F(SettingsPage, ARememberedPortStillThereIsChosenAtStart)
{
    remembered.values[kLastPortKey] = folder.string(); // exists
    remembered.values[kVerifyAfterWriteKey] = "true";
    SettingsPageModel& m = Make();
    EXPECT_EQ(m.View().portSelected, -1);
    EXPECT_EQ(m.View().portText, folder.string());
    EXPECT_TRUE(m.View().verifyChecked);

    remembered.values[kLastPortKey] = (folder / "gone").string();
    EXPECT_EQ(Make().View().portSelected, 0);
}

TEST_F(SettingsPage, ARememberedPortTheListShowsIsChosenWithoutAFileBehindIt)
{
    // A Windows COM port is no file: being listed says it is there.
    remembered.values[kLastPortKey] = "COM3";
    SettingsPageModel& m = Make({Port("/dev/ttyUSB0", "ttyUSB0"), Port("COM3", "COM3")});
    EXPECT_EQ(m.View().portSelected, 2); // after the demo entry and ttyUSB0
}

} // namespace
} // namespace qlx::pages
