// The settings page's model without widgets: which state each event leads to,
// when values may be shown and written, what the status line says, the
// value conversions and capability notes, and which pane lines tell of a
// failure.
#include "pages/settings_page_model.h"

#include "pages/answer_keys.h"
#include "pages/log_lines.h"
#include "pages/page_text.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/link_state.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qlx;
using namespace qlx::pages;

namespace
{

// A model that has read station A (QLX-BS 2334) on ttyUSB0.
SettingsPageModel ReadStation()
{
    SettingsPageModel model;
    model.PortOpened("ttyUSB0");
    model.Banner(kFamilyQlx, 2334);
    model.Connected();
    model.LaunchRequested();
    model.DialogueStarted(kDialogueReadBack);
    model.ReadBackResult(true);
    model.DialogueEnded(kDialogueReadBack, 12, true);
    return model;
}

struct SEventCase {
    const char* name;
    std::function<void(SettingsPageModel&)> event;
    bool valuesShown;
    bool setEnabled;
    bool readEnabled;
};

} // namespace

// The values on the page belong to the station connected now, and to nothing
// else: every event that may bring another station (or none) takes them away.
TEST(SettingsPageModel, ValuesBelongToTheStationConnectedNow)
{
    const std::vector<SEventCase> cases = {
        {"read back", [](SettingsPageModel&) {}, true, true, true},
        {"closed", [](SettingsPageModel& m) { m.PortClosed(); }, false, false, false},
        {"lost", [](SettingsPageModel& m) { m.PortLost("x"); }, false, false, false},
        {"other port opened",
         [](SettingsPageModel& m) {
             m.PortClosed();
             m.PortOpened("ttyUSB1");
         },
         false, false, false},
        {"restart banner", [](SettingsPageModel& m) { m.Banner(kFamilyQlx, 2334); }, false, false,
         false},
        {"banner and login of another station",
         [](SettingsPageModel& m) {
             m.Banner(kFamilyMrv, 1234);
             m.Connected();
         },
         false, false, true},
        {"failed read-back",
         [](SettingsPageModel& m) {
             m.DialogueStarted(kDialogueReadBack);
             m.ReadBackResult(false);
             m.DialogueEnded(kDialogueReadBack, 3, true);
         },
         false, false, true},
        {"import that sent lines",
         [](SettingsPageModel& m) {
             m.DialogueStarted(kDialogueImport);
             EXPECT_TRUE(m.DialogueEnded(kDialogueImport, 2, true));
         },
         false, false, true},
        {"import that sent nothing",
         [](SettingsPageModel& m) {
             m.DialogueStarted(kDialogueImport);
             EXPECT_FALSE(m.DialogueEnded(kDialogueImport, 0, true));
         },
         true, true, true},
        {"profile loaded", [](SettingsPageModel& m) { m.ProfileLoaded(); }, true, true, true},
        {"write-down running", [](SettingsPageModel& m) { m.DialogueStarted(kDialogueWriteDown); },
         true, false, false},
    };
    for (const SEventCase& c : cases) {
        SettingsPageModel model = ReadStation();
        c.event(model);
        EXPECT_EQ(model.ValuesShown(), c.valuesShown) << c.name;
        EXPECT_EQ(model.SetEnabled(), c.setEnabled) << c.name;
        EXPECT_EQ(model.ReadEnabled(), c.readEnabled) << c.name;
    }
}

TEST(SettingsPageModel, AReadBackOfAnEarlierConnectionNeverShowsValues)
{
    // The result of a read-back arrives after the port was closed and
    // another opened: it must not make the page writable.
    SettingsPageModel model;
    model.PortOpened("ttyUSB0");
    model.ReadBackResult(true);
    EXPECT_FALSE(model.ValuesShown());
    EXPECT_FALSE(model.SetEnabled());
    // A profile cannot stand in for a read-back.
    model.Banner(kFamilyQlx, 2334);
    model.Connected();
    model.ProfileLoaded();
    EXPECT_FALSE(model.ValuesShown());
    EXPECT_EQ(model.ValuesFrom(), EValuesFrom::kNone);
}

TEST(SettingsPageModel, StatusLineSaysWhereThingsStand)
{
    SettingsPageModel model;
    EXPECT_EQ(model.StatusText(), std::string("端口未打开") + kClosedHint);
    model.PortOpened("ttyUSB0");
    EXPECT_EQ(model.StatusText(), "端口 ttyUSB0 已打开，等待基站开机…（请给基站上电）");
    model.Banner(kFamilyQlx, 2334);
    EXPECT_EQ(model.StatusText(), "检测到基站 QLX-BS，固件版本 2.334，正在登录…");
    model.Connected();
    EXPECT_EQ(model.StatusText(), "已连接 QLX-BS，固件版本 2.334");
    model.DialogueStarted(kDialogueReadBack);
    model.DialogueProgress(kDialogueReadBack, 3, 12, "sceneLevel");
    EXPECT_EQ(model.StatusText(),
              "已连接 QLX-BS，固件版本 2.334　|　正在读取第 3/12 步：场景声等级");
    model.DialogueFailed(kDialogueReadBack, 3, 12, "sceneLevel", kCauseNoAnswer);
    model.ReadBackResult(false);
    model.DialogueEnded(kDialogueReadBack, 3, true);
    EXPECT_EQ(model.StatusText(), "已连接 QLX-BS，固件版本 2.334　|　读取失败：第 3/12 步"
                                  "（场景声等级），基站无应答");
    model.DialogueStarted(kDialogueReadBack);
    model.ReadBackResult(true);
    model.DialogueEnded(kDialogueReadBack, 12, true);
    model.ProfileLoaded();
    EXPECT_EQ(model.StatusText(),
              "已连接 QLX-BS，固件版本 2.334　|　页面上是载入的配置，按“设置”写入基站");
    model.PortLost("输入/输出错误");
    EXPECT_EQ(model.StatusText(), "端口未打开　|　端口 ttyUSB0 已断开：输入/输出错误");
    // The dialogue that then fails does not hide the lost port.
    model.DialogueFailed(kDialogueReadBack, 4, 12, "bgSuppressOn", kCausePortLost);
    EXPECT_EQ(model.StatusText(), "端口未打开　|　端口 ttyUSB0 已断开：输入/输出错误");
}

TEST(DialogueWords, FailuresNameTheStepAndTheCause)
{
    // Once a set line went, the station may hold part of the settings.
    EXPECT_EQ(FailureWords(kDialogueWriteDown, 4, 12, "bgSuppressOn", kCauseUnexpectedAnswer),
              "写入失败：第 4/12 步（背景声抑制开关），基站应答不符，基站可能只写入了部分设置");
    EXPECT_EQ(FailureWords(kDialogueWriteDown, 7, 12, "switcherModel", kCauseRestarted),
              "写入失败：第 7/12 步（切换台型号），基站中途重新启动，基站可能只写入了部分设置");
    EXPECT_EQ(FailureWords(kDialogueReadBack, 2, 12, "password", kCauseRestarted),
              "读取失败：第 2/12 步（通信密码），基站中途重新启动");
    EXPECT_EQ(FailureWords(kDialogueWriteDown, 0, 0, "", kCauseNotLoggedIn),
              "写入失败：未登录基站（请先给基站上电）");
    EXPECT_EQ(FailureWords(kDialogueReadBack, 0, 0, "", kCauseNotLoggedIn),
              "读取失败：未登录基站（请先给基站上电）");
    EXPECT_EQ(
        FailureWords(kDialogueWriteDown, 5, 12, "bgSuppressLevel", kCauseStopped),
        "写入已停止：第 5/12 步（背景声抑制等级）已完成，其后未发送，基站可能只写入了部分设置");
    EXPECT_EQ(FailureWords(kDialogueImport, 2, 3, "set 4 5\n", kCausePortLost),
              "导入失败：第 2/3 行（set 4 5），端口已断开");
    EXPECT_EQ(StepWords(kDialogueImport, 1, 3, "set 4 5\n"), "导入第 1/3 行：set 4 5");
}

// A value the lists do not hold selects nothing, so that Set refuses it.
TEST(SettingsPageModel, ValuesOutsideTheListsSelectNothing)
{
    struct SCase {
        EControl control;
        std::function<void(SBsSettings&)> set;
        int items;
        int index;
    };
    const std::vector<SCase> cases = {
        {EControl::kReturnVolume, [](SBsSettings& s) { s.returnVolume = 70; }, 11, 7},
        {EControl::kReturnVolume, [](SBsSettings& s) { s.returnVolume = 55; }, 11, -1},
        {EControl::kReturnVolume, [](SBsSettings& s) { s.returnVolume = 110; }, 11, -1},
        {EControl::kBgSuppress,
         [](SBsSettings& s) {
             s.bgSuppressOn = 0;
             s.bgSuppressLevel = 3;
         },
         6, 0},
        {EControl::kBgSuppress,
         [](SBsSettings& s) {
             s.bgSuppressOn = 1;
             s.bgSuppressLevel = 3;
         },
         6, 3},
        {EControl::kBgSuppress,
         [](SBsSettings& s) {
             s.bgSuppressOn = 1;
             s.bgSuppressLevel = 0;
         },
         6, -1},
        {EControl::kPower, [](SBsSettings& s) { s.powerLevel = 5; }, 5, -1},
        {EControl::kScene, [](SBsSettings& s) { s.sceneLevel = -1; }, 5, -1},
        {EControl::kBrand, [](SBsSettings& s) { s.switcherBrand = 2; }, 3, 2},
    };
    for (const SCase& c : cases) {
        SBsSettings settings;
        c.set(settings);
        EXPECT_EQ(IndexForValue(c.control, settings, c.items), c.index) << ControlWords(c.control);
    }

    SBsSettings stored;
    StoreIndex(EControl::kBgSuppress, 4, &stored);
    EXPECT_EQ(stored.bgSuppressOn, 1);
    EXPECT_EQ(stored.bgSuppressLevel, 4);
    StoreIndex(EControl::kReturnVolume, 7, &stored);
    EXPECT_EQ(stored.returnVolume, 70);

    int indices[kControlCount] = {0, 0, 1, 0, -1, 0, 2, 0, 0, -1, -1};
    // QLX-BS 2.217 offers neither echo cancellation nor switcher lists.
    EXPECT_EQ(FirstUnselected(indices, kFamilyQlx, 2217), -1);
    EXPECT_EQ(FirstUnselected(indices, kFamilyQlx, 2322), static_cast<int>(EControl::kEcho));
    indices[static_cast<int>(EControl::kEcho)] = 1;
    EXPECT_EQ(FirstUnselected(indices, kFamilyQlx, 2334), static_cast<int>(EControl::kBrand));
}

TEST(SettingsPageModel, ControlsTheFirmwareLacksSayWhatTheyNeed)
{
    EXPECT_EQ(CapabilityNote(EControl::kEcho, kFamilyQlx, 2218),
              "此项设置需要 QLX-BS 固件版本 2.322 或更高（当前 2.218）");
    EXPECT_EQ(CapabilityNote(EControl::kBrand, kFamilyTqlx, 3036),
              "此项设置需要 TQLX-BS 固件版本 3.037 或更高（当前 3.036）");
    EXPECT_EQ(CapabilityNote(EControl::kModel, kFamilyTqlx, 3037), "");
    EXPECT_EQ(CapabilityNote(EControl::kReturnVolume, kFamilyMrv, 9999),
              "MRV-BS 基站不提供此项设置");
    EXPECT_EQ(CapabilityNote(EControl::kChannel, kFamilyMrv, 0), "");
}

// The one comparison behind the window's verify and marks and the command
// line's verify.
TEST(SettingsPageModel, DifferingMembersComparesOnlyWhatTheStationOffers)
{
    SBsSettings a;
    for (EReadMark& mark : a.marks)
        mark = EReadMark::kRead;
    SBsSettings b = a;
    b.channel = 5;
    b.echoCancel = 1;
    b.bgSuppressLevel = 3; // off in both: the level means nothing
    EXPECT_EQ(DifferingMembers(a, b, kFamilyQlx, 2334),
              (std::vector<std::string>{"channel", "echoCancel"}));
    EXPECT_EQ(DifferingMembers(a, b, kFamilyQlx, 2218), (std::vector<std::string>{"channel"}));
    // On on either side, the level counts.
    b.bgSuppressOn = 1;
    EXPECT_EQ(DifferingMembers(a, b, kFamilyQlx, 2218),
              (std::vector<std::string>{"channel", "bgSuppressOn", "bgSuppressLevel"}));
    // What the station's read-back did not read differs, whatever the record
    // holds; what the written side does not know is not compared.
    SBsSettings read = a;
    SetReadMark(&read, &SBsSettings::powerLevel, EReadMark::kUnread);
    SBsSettings written = a;
    SetReadMark(&written, &SBsSettings::sceneLevel, EReadMark::kUnread);
    written.sceneLevel = 4;
    EXPECT_EQ(DifferingMembers(written, read, kFamilyQlx, 2334),
              (std::vector<std::string>{"powerLevel"}));
}

// Settings the read-back did not read are shown empty and Set names them;
// a value no list offers is named for what it is.
TEST(SettingsPageModel, SetNamesTheFirstSettingWithoutAValue)
{
    SBsSettings station;
    for (EReadMark& mark : station.marks)
        mark = EReadMark::kRead;
    station.sceneLevel = 3;
    SControlState shown;
    shown.channel = "12";
    shown.password = "123456";
    EXPECT_EQ(FirstMissingValue(shown, station, kFamilyQlx, 2334).control, -1);

    SetReadMark(&station, &SBsSettings::sceneLevel, EReadMark::kUnread);
    EXPECT_FALSE(ControlKnown(EControl::kScene, station));
    EXPECT_EQ(ShownIndex(EControl::kScene, station, 5), -1);
    EXPECT_EQ(UnknownControlWords(station, kFamilyQlx, 2334), "场景声等级");
    SControlState empty = shown;
    empty.indices[static_cast<int>(EControl::kScene)] = -1;
    SMissingValue missing = FirstMissingValue(empty, station, kFamilyQlx, 2334);
    EXPECT_EQ(missing.control, static_cast<int>(EControl::kScene));
    EXPECT_EQ(missing.words, "“场景声等级”未能从基站读出，请先选择一个值。");

    SetReadMark(&station, &SBsSettings::channel, EReadMark::kUnread);
    empty.channel = " ";
    EXPECT_EQ(FirstMissingValue(empty, station, kFamilyQlx, 2334).words,
              "“频道”未能从基站读出，请先输入一个值。");
    // A channel that was read and then emptied is the edit's own check.
    SetReadMark(&station, &SBsSettings::channel, EReadMark::kRead);
    EXPECT_EQ(FirstMissingValue(empty, station, kFamilyQlx, 2334).control,
              static_cast<int>(EControl::kScene));

    // Suppression off needs no level; on does.
    SetReadMark(&station, &SBsSettings::bgSuppressLevel, EReadMark::kUnread);
    station.bgSuppressOn = 0;
    EXPECT_TRUE(ControlKnown(EControl::kBgSuppress, station));
    station.bgSuppressOn = 1;
    EXPECT_FALSE(ControlKnown(EControl::kBgSuppress, station));

    // Read, but no list item: the other words.
    SBsSettings odd = station;
    odd.returnVolume = 55;
    SControlState noVolume = shown;
    noVolume.indices[static_cast<int>(EControl::kReturnVolume)] = -1;
    odd.bgSuppressOn = 0;
    SetReadMark(&odd, &SBsSettings::sceneLevel, EReadMark::kRead);
    EXPECT_EQ(FirstMissingValue(noVolume, odd, kFamilyQlx, 2334).words,
              "“返送功能”没有选择值（基站的值不在可选范围内），请先选择一个值。");
    // A setting the station does not offer is never asked for.
    EXPECT_EQ(FirstMissingValue(noVolume, odd, kFamilyMrv, 2334).control, -1);
}

// A failure stays on the status line until the operator acts: the login and
// read-back that follow a restart neither clear it nor bury it.
TEST(SettingsPageModel, AFailureStaysUntilTheOperatorActs)
{
    SettingsPageModel model = ReadStation();
    model.LaunchRequested();
    model.DialogueStarted(kDialogueWriteDown);
    model.DialogueProgress(kDialogueWriteDown, 7, 12, "switcherModel");
    model.DialogueFailed(kDialogueWriteDown, 7, 12, "switcherModel", kCauseRestarted);
    model.WriteResult(false);
    model.DialogueEnded(kDialogueWriteDown, 7, true);
    const std::string failure =
        "写入失败：第 7/12 步（切换台型号），基站中途重新启动，基站可能只写入了部分设置";
    EXPECT_EQ(model.LastFailure(), failure);

    model.Banner(kFamilyQlx, 2334);
    EXPECT_EQ(model.StatusText(), "检测到基站 QLX-BS，固件版本 2.334，正在登录…　|　" + failure);
    model.Connected();
    model.LaunchRequested();
    model.DialogueStarted(kDialogueReadBack);
    model.DialogueProgress(kDialogueReadBack, 3, 12, "sceneLevel");
    EXPECT_EQ(model.StatusText(), "已连接 QLX-BS，固件版本 2.334　|　" + failure +
                                      "　|　正在读取第 3/12 步：场景声等级");
    // A later failure of a dialogue that ran by itself does not replace it.
    model.DialogueFailed(kDialogueReadBack, 3, 12, "sceneLevel", kCauseNoAnswer);
    model.ReadBackResult(false);
    model.DialogueEnded(kDialogueReadBack, 3, true);
    EXPECT_EQ(model.StatusText(), "已连接 QLX-BS，固件版本 2.334　|　" + failure);

    model.OperatorActed();
    EXPECT_EQ(model.StatusText(), "已连接 QLX-BS，固件版本 2.334");
}

// Closing asks while the controls differ from what the station holds.
TEST(SettingsPageModel, UnwrittenChangesAreWhatDiffersFromTheStation)
{
    SControlState station;
    station.channel = "12";
    station.indices[static_cast<int>(EControl::kPower)] = 2;
    SControlState edited = station;
    edited.channel = "13";
    SControlState picked = station;
    picked.indices[static_cast<int>(EControl::kPower)] = 4;

    SettingsPageModel model = ReadStation();
    EXPECT_FALSE(model.UnwrittenChanges(edited)); // nothing shown from the station yet
    model.StationShown(station);
    EXPECT_FALSE(model.UnwrittenChanges(station));
    EXPECT_TRUE(model.UnwrittenChanges(edited));
    EXPECT_TRUE(model.UnwrittenChanges(picked));
    model.ProfileLoaded(); // a profile that changed the power level
    EXPECT_TRUE(model.UnwrittenChanges(picked));
    // Written: the controls now show what the station holds.
    model.StationShown(picked);
    EXPECT_FALSE(model.UnwrittenChanges(picked));
    // With the station gone, nothing on the page is worth keeping.
    model.Banner(kFamilyQlx, 2334);
    EXPECT_FALSE(model.UnwrittenChanges(edited));
    model.Connected();
    EXPECT_FALSE(model.UnwrittenChanges(edited));
}

// Both windows draw what went wrong in the failure colour, and only that.
TEST(PaneLines, OnlyThoseThatTellOfAFailure)
{
    const char* const failures[] = {"配置失败----write get 1",
                                    "导入中止：第 3 行格式错误；发送 2 行",
                                    "端口已断开：输入/输出错误。已关闭端口。",
                                    "获取配置不完整！",
                                    "以下设置未能从基站读出，页面上留空",
                                    "校验失败：1 项设置与写入的不同：",
                                    "读取失败：第 3/12 步（场景声等级），基站无应答",
                                    "文件无法打开",
                                    "    频道：写入 55，读回 12"};
    const char* const others[] = {
        "获取配置成功！",     "配置成功----write set 4 20",
        "连接成功！",         "校验通过：读回的设置与写入的一致。",
        "发射功率等级----3.", "导入结束：发送 3 行，成功 3 对，失败 0 对"};
    for (const char* line : failures)
        EXPECT_TRUE(TellsOfAFailure(line)) << line;
    for (const char* line : others)
        EXPECT_FALSE(TellsOfAFailure(line)) << line;
}

// An access key goes in brackets after the words, before a closing ellipsis,
// a label's colon or a remark in brackets, as Chinese programs write it.
TEST(PageText, AccessKeysInTheirPlace)
{
    EXPECT_EQ(WithAccessKey("读取", 'R'), "读取(&R)");
    EXPECT_EQ(WithAccessKey("保存配置…", 'P'), "保存配置(&P)…");
    EXPECT_EQ(WithAccessKey("端口：", 'D'), "端口(&D)：");
    EXPECT_EQ(WithAccessKey("连接", 0), "连接");
    EXPECT_EQ(WithAccessKey("端口（勾选的端口）", 'L'), "端口(&L)（勾选的端口）");
    EXPECT_EQ(WithAccessKey("（全部）", 'A'), "（全部）(&A)");
    EXPECT_EQ(WithAccessKey("关于 QLX-BS...", 'A'), "关于 QLX-BS(&A)...");
    EXPECT_EQ(WithAnswerKey("导出结果…", 0), "导出结果(&Y)…");
    EXPECT_EQ(WithAnswerKey("取消", 3), "取消");
    EXPECT_EQ(Caption(EPageControl::kPortLabel), "端口(&D)：");
    EXPECT_EQ(Caption(EPageControl::kImport), "导入(&I)");
}
