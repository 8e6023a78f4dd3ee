// The import page's model without widgets: when 打开 and 导入 can be used,
// where a replay stands and what the status line says, and the chosen
// script's path and folder.
#include "pages/import_page_model.h"

#include "protocol/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qlx;
using namespace qlx::pages;

namespace
{

SNotification note(int code, int flag = 0, int step = 0, int steps = 0, const char* text = "",
                   int cause = 0)
{
    SNotification made;
    made.code = code;
    made.flag = flag;
    made.step = step;
    made.steps = steps;
    made.text = text;
    made.cause = cause;
    return made;
}

TEST(ImportPageModel, ImportFollowsThePortAndEveryDialogue)
{
    struct Case {
        SNotification note;
        bool importEnabled;
    };
    // 打开 works throughout: a script can be chosen before any port is open.
    const std::vector<Case> cases = {
        {note(WM_IMP_ENABLE, 1), true},
        {note(WM_DLG_STARTED, kDialogueReadBack), false},
        {note(WM_DLG_STARTED, kDialogueImport), false}, // a second one waits for the link
        {note(WM_DLG_ENDED, kDialogueReadBack), false},
        {note(WM_DLG_ENDED, kDialogueImport), true},
        {note(WM_DLG_ENDED, kDialogueImport), true}, // an unmatched end counts nothing
        {note(WM_IMP_ENABLE, 0), false},
        {note(WM_DLG_STARTED, kDialogueImport), false},
        {note(WM_DLG_ENDED, kDialogueImport), false}, // ended after the port closed
    };
    ImportPageModel model;
    EXPECT_TRUE(model.View().browseEnabled);
    EXPECT_FALSE(model.View().importEnabled);
    model.EditPath("station.txt");
    for (size_t k = 0; k < cases.size(); ++k) {
        model.OnNotification(cases[k].note);
        EXPECT_EQ(model.View().importEnabled, cases[k].importEnabled) << "case " << k;
        EXPECT_TRUE(model.View().browseEnabled) << "case " << k;
    }
}

TEST(ImportPageModel, StatusAndProgressFollowTheReplay)
{
    ImportPageModel model;
    model.SetPortOpen(true);
    EXPECT_EQ(model.View().status, "空闲");
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    EXPECT_EQ(model.View().status, "正在导入…");
    EXPECT_TRUE(model.View().progressVisible);
    EXPECT_EQ(model.View().steps, 0); // busy until the count is known
    EXPECT_TRUE(model.Replay().running);

    model.OnNotification(note(WM_DLG_PROGRESS, kDialogueImport, 2, 5, "set 4 5\n"));
    EXPECT_EQ(model.View().step, 2);
    EXPECT_EQ(model.View().steps, 5);
    EXPECT_EQ(model.Replay().step, 2);
    EXPECT_EQ(model.View().status.rfind("正在导入第 2/5 行", 0), 0u) << model.View().status;
    // Another dialogue's progress is the settings page's business.
    model.OnNotification(note(WM_DLG_PROGRESS, kDialogueReadBack, 7, 12, "channel"));
    EXPECT_EQ(model.View().step, 2);

    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 5));
    EXPECT_EQ(model.View().status, "导入结束：发送 5 行");
    EXPECT_FALSE(model.View().progressVisible);
    EXPECT_FALSE(model.Replay().running);
    EXPECT_EQ(model.Replay().sent, 5);

    // A replay that failed keeps its failure on the status line when it
    // ends; the next replay starts afresh.
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    model.OnNotification(note(WM_DLG_PROGRESS, kDialogueImport, 1, 3, "set 4 5\n"));
    model.OnNotification(note(WM_DLG_FAILED, kDialogueImport, 1, 3, "set 4 5\n", kCauseNoAnswer));
    const std::string failure = model.View().status;
    EXPECT_EQ(failure.find("正在"), std::string::npos) << failure;
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 1));
    EXPECT_EQ(model.View().status, failure);
    EXPECT_TRUE(model.Replay().failed);
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    EXPECT_FALSE(model.Replay().failed);
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 0));
    EXPECT_EQ(model.View().status, "导入结束：发送 0 行");
}

TEST(ImportPageModel, PaneGetsEveryTextAsItCame)
{
    ImportPageModel model;
    const SImportReaction reaction =
        model.OnNotification(note(WM_IMP_APPENDLOG, 0, 0, 0, "配置成功----write set 4 20\n\r\n"));
    ASSERT_EQ(reaction.logTexts.size(), 1u);
    EXPECT_EQ(reaction.logTexts[0], "配置成功----write set 4 20\n\r\n");
    EXPECT_TRUE(model.OnNotification(note(WM_DLG_STARTED, kDialogueImport)).logTexts.empty());
}

// The connection's lines (and the port's closing) carry the time of day, as
// in the settings pane; the replay's lines stay as the station's tool has
// them.
TEST(ImportPageModel, ConnectionLinesCarryTheTime)
{
    const auto timed = [](const std::string& line, const std::string& words) {
        return line.size() == 9 + words.size() && line[2] == ':' && line[5] == ':' &&
               line[8] == ' ' && line.compare(9, std::string::npos, words) == 0;
    };
    ImportPageModel model;
    model.SetPortOpen(true);
    const std::string banner = "检测到设备开机，版本2.334，尝试连接...\r\n";
    const SImportReaction connected =
        model.OnNotification(note(WM_IMP_APPENDLOG, kImportConnectionLine, 0, 0, banner.c_str()));
    ASSERT_EQ(connected.logTexts.size(), 1u);
    EXPECT_TRUE(timed(connected.logTexts[0], banner)) << connected.logTexts[0];
    const SImportReaction closed = model.SetPortOpen(false);
    ASSERT_EQ(closed.logTexts.size(), 1u);
    EXPECT_TRUE(timed(closed.logTexts[0], "端口已关闭\r\n")) << closed.logTexts[0];
}

TEST(ImportPageModel, ChoosingAndReplayingAPath)
{
    ImportPageModel model;
    model.SetRememberedFolder("/srv/old");
    EXPECT_EQ(model.BrowseFolder(), "/srv/old");
    SImportReaction chosen = model.FileChosen("/tmp/scripts/station.txt");
    EXPECT_EQ(model.View().path, "/tmp/scripts/station.txt");
    EXPECT_EQ(chosen.rememberFolder, "/tmp/scripts");
    EXPECT_EQ(model.BrowseFolder(), "/tmp/scripts");
    // Cancelled: the field empties, the folder stays.
    chosen = model.FileChosen("");
    EXPECT_EQ(model.View().path, "");
    EXPECT_FALSE(chosen.rememberFolder);
    EXPECT_EQ(model.BrowseFolder(), "/tmp/scripts");

    // 导入 replays the path as typed, "%" included (the replay itself says
    // when the file cannot be opened); never without a path, the port or a
    // link, nor while the link is busy.
    EXPECT_FALSE(model.ImportPressed(true).startReplay);
    model.SetPortOpen(true);
    model.EditPath("station%d%s.txt");
    EXPECT_EQ(model.ImportPressed(true).startReplay, "station%d%s.txt");
    EXPECT_FALSE(model.ImportPressed(false).startReplay);
    model.EditPath(" ");
    EXPECT_FALSE(model.ImportPressed(true).startReplay);
    model.EditPath("station.txt");
    model.OnNotification(note(WM_DLG_STARTED, kDialogueWriteDown));
    EXPECT_FALSE(model.ImportPressed(true).startReplay);
}

} // namespace

// A disabled 导入 says why: what is missing, in the order the operator
// supplies it.
TEST(ImportPageModel, ADisabledImportSaysWhy)
{
    struct Case {
        const char* path;
        bool portOpen;
        bool busy;
        const char* why;
    };
    const Case cases[] = {
        {"", false, false, "请先按“打开”选择配置文件；请先在“常规设置”页打开端口并给基站上电"},
        {"a.txt", false, false, "请先在“常规设置”页打开端口并给基站上电"},
        {"", true, false, "请先按“打开”选择配置文件"},
        {"a.txt", true, true, "正在与基站通信，请等它结束"},
        {"a.txt", true, false, ""},
    };
    for (const Case& c : cases) {
        ImportPageModel model;
        model.EditPath(c.path);
        model.SetPortOpen(c.portOpen);
        if (c.busy)
            model.OnNotification(note(WM_DLG_STARTED, kDialogueReadBack));
        EXPECT_EQ(model.View().importToolTip, c.why) << c.path << c.portOpen << c.busy;
        EXPECT_EQ(model.View().importEnabled, std::string(c.why).empty());
    }
}

// The core's pair outcomes: a failed pair's expected text and reply go to
// the pane under its line, and the end counts the failed pairs.
TEST(ImportPageModel, FailedPairsAreShownAndCounted)
{
    ImportPageModel model;
    model.EditPath("/tmp/scripts/station.txt");
    model.SetPortOpen(true);
    ASSERT_TRUE(model.ImportPressed(true).startReplay);
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    SNotification passed = note(WM_IMP_APPENDLOG, 0, 0, 0, "配置成功----write set 4 5\n\r\n");
    passed.pair = SImportPairOutcome{true, kCauseNone, "channel to", "channel to 5\r\n"};
    EXPECT_EQ(model.OnNotification(passed).logTexts.size(), 1u);
    SNotification failed = note(WM_IMP_APPENDLOG, 0, 0, 0, "配置失败----write get 1\n\r\n");
    failed.pair = SImportPairOutcome{false, kCauseUnexpectedAnswer, "password is",
                                     "get 1\r\n  ERR   unknown\r\n> "};
    const SImportReaction reaction = model.OnNotification(failed);
    ASSERT_EQ(reaction.logTexts.size(), 2u);
    EXPECT_EQ(reaction.logTexts[1], "    期望“password is”，收到“get 1 ERR unknown >”\r\n");
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 2));
    EXPECT_EQ(model.View().status, "导入结束：发送 2 行，1 对失败");
    EXPECT_EQ(model.Replay().pairsPassed, 1);
    EXPECT_EQ(model.Replay().pairsFailed, 1);

    // A clean replay says so; one whose file could not be read names it.
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    model.OnNotification(passed);
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 1));
    EXPECT_EQ(model.View().status, "导入结束：发送 1 行，全部成功");
    // A malformed line stops the replay after the pairs before it went through.
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    model.OnNotification(passed);
    model.OnNotification(
        note(WM_IMP_APPENDLOG, kImportMalformedLine, 3, 0, "导入中止：第 3 行格式错误\r\n"));
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 2));
    EXPECT_EQ(model.View().status, "导入中止：第 3 行格式错误，已发送 2 行");
    EXPECT_TRUE(model.View().statusFailed);
    ASSERT_TRUE(model.ImportPressed(true).startReplay);
    model.OnNotification(note(WM_DLG_STARTED, kDialogueImport));
    model.OnNotification(note(WM_IMP_APPENDLOG, kImportCannotOpen, 0, 0, "文件无法打开\r\n"));
    model.OnNotification(note(WM_DLG_ENDED, kDialogueImport, 0));
    EXPECT_EQ(model.View().status, "文件无法打开：station.txt");

    // The port closing says so under the station's 连接成功, once.
    EXPECT_EQ(model.SetPortOpen(false).logTexts.size(), 1u);
    EXPECT_TRUE(model.SetPortOpen(false).logTexts.empty());
}

// The status line stands out while it tells of a replay that did not go
// through, and only then.
TEST(ImportPageModel, StatusStandsOutAfterAReplayThatFailed)
{
    SNotification passed = note(WM_IMP_APPENDLOG, 0, 0, 0, "配置成功----write set 4 5\n\r\n");
    passed.pair = SImportPairOutcome{true, kCauseNone, "channel to", "channel to 5\r\n"};
    SNotification failed = note(WM_IMP_APPENDLOG, 0, 0, 0, "配置失败----write get 1\n\r\n");
    failed.pair = SImportPairOutcome{false, kCauseUnexpectedAnswer, "password is", "ERR 4\r\n"};
    const SNotification started = note(WM_DLG_STARTED, kDialogueImport);
    const SNotification ended = note(WM_DLG_ENDED, kDialogueImport, 2);
    struct Case {
        const char* what;
        std::vector<SNotification> notes;
        bool portCloses;
        bool statusFailed;
    };
    const Case cases[] = {
        {"all pairs passed", {started, passed, ended}, false, false},
        {"a pair failed", {started, passed, failed, ended}, false, true},
        {"the file could not be opened",
         {started, note(WM_IMP_APPENDLOG, kImportCannotOpen, 0, 0, "文件无法打开\r\n"), ended},
         false,
         true},
        {"an early end",
         {started, note(WM_DLG_FAILED, kDialogueImport, 1, 3, "set 4 5\n", kCauseNoAnswer), ended},
         false,
         true},
        {"a malformed line stopped it",
         {started, passed,
          note(WM_IMP_APPENDLOG, kImportMalformedLine, 3, 0, "导入中止：第 3 行格式错误；\r\n"),
          ended},
         false,
         true},
        {"a failure, then a new replay running", {started, failed, ended, started}, false, false},
        {"a failure, then a clean replay",
         {started, failed, ended, started, passed, ended},
         false,
         false},
        {"a failure, then the port closed", {started, failed, ended}, true, false},
        {"another dialogue failed",
         {note(WM_DLG_FAILED, kDialogueReadBack, 1, 3, "get 4")},
         false,
         false},
    };
    for (const Case& c : cases) {
        ImportPageModel model;
        model.SetPortOpen(true);
        for (const SNotification& n : c.notes)
            model.OnNotification(n);
        if (c.portCloses)
            model.SetPortOpen(false);
        EXPECT_EQ(model.View().statusFailed, c.statusFailed)
            << c.what << ": " << model.View().status;
    }
}

// 导入 asks before the replay's read-back replaces changes the settings page
// has not written; only its yes starts the replay, and only while 导入 could
// still be pressed.
TEST(ImportPageModel, UnwrittenChangesAreAskedAboutFirst)
{
    ImportPageModel model;
    model.EditPath("/tmp/scripts/station.txt");
    model.SetPortOpen(true);
    const SImportReaction asked = model.ImportPressed(true, true);
    ASSERT_TRUE(asked.ask);
    EXPECT_FALSE(asked.startReplay);
    EXPECT_NE(asked.ask->text.find("尚未写入"), std::string::npos);
    EXPECT_EQ(asked.ask->no, "不导入");
    const SImportReaction yes = model.ImportConfirmed();
    ASSERT_TRUE(yes.startReplay);
    EXPECT_EQ(*yes.startReplay, "/tmp/scripts/station.txt");
    // A yes without a question, or after the port went, starts nothing.
    EXPECT_FALSE(model.ImportConfirmed().startReplay);
    ASSERT_TRUE(model.ImportPressed(true, true).ask);
    model.SetPortOpen(false);
    EXPECT_FALSE(model.ImportConfirmed().startReplay);
    // Nothing unwritten: no question.
    model.SetPortOpen(true);
    const SImportReaction plain = model.ImportPressed(true, false);
    EXPECT_FALSE(plain.ask);
    EXPECT_TRUE(plain.startReplay);
}

TEST(ImportPageModel, PairOutcomeWords)
{
    struct Case {
        SImportPairOutcome pair;
        std::string words;
    };
    const std::string longReply(100, 'x');
    const Case cases[] = {
        {{false, kCauseNoAnswer, "OK", ""}, "期望“OK”，基站无应答"},
        {{false, kCausePortLost, "OK", ""}, "期望“OK”，端口已断开"},
        {{false, kCauseUnexpectedAnswer, "OK", "\r\n \r\n"}, "期望“OK”，基站无应答"},
        {{false, kCauseUnexpectedAnswer, "OK", "ERR 4\r\n"}, "期望“OK”，收到“ERR 4”"},
        {{false, kCauseRestarted, "OK", longReply},
         "期望“OK”，收到“" + longReply.substr(0, kPairReplyShown) + "…”"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PairOutcomeWords(c.pair), c.words);
}
