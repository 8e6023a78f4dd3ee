// The import page's model without widgets: when 打开 and 导入 can be used,
// where a replay stands and what the status line says, and the chosen
// script's path and folder.
#include "ui/model/import_page_model.h"

#include "protocol/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qlx;
using namespace qlx::ui;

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
    EXPECT_EQ(model.View().status, "导入结束：共发送 5 行");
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
    EXPECT_EQ(model.View().status, "导入结束：共发送 0 行");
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

    // 导入 replays the path as typed, "%" and an empty path included (the
    // replay itself says the file cannot be opened); never without the port
    // or a link, nor while the link is busy.
    EXPECT_FALSE(model.ImportPressed(true).startReplay);
    model.SetPortOpen(true);
    model.EditPath("station%d%s.txt");
    EXPECT_EQ(model.ImportPressed(true).startReplay, "station%d%s.txt");
    EXPECT_FALSE(model.ImportPressed(false).startReplay);
    model.EditPath("");
    EXPECT_EQ(model.ImportPressed(true).startReplay, "");
    model.OnNotification(note(WM_DLG_STARTED, kDialogueWriteDown));
    EXPECT_FALSE(model.ImportPressed(true).startReplay);
}

} // namespace
