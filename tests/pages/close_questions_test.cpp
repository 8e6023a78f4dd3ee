// The main window's questions before it closes: which are asked in which
// order, and what each answer ends.
#include "pages/close_questions.h"

#include <gtest/gtest.h>

#include <vector>

namespace qlx::pages
{
namespace
{

using Q = ECloseQuestion;

struct SCase {
    const char* name;
    SCloseState state;
    std::vector<bool> answers;     // one per question asked
    std::vector<Q> asked;          // the questions, in order
    std::vector<ECloseStep> steps; // what each answer does
    bool closes;
};

TEST(CloseQuestions, AskedInOrderAndAnswered)
{
    const SCase cases[] = {
        {"nothing going", {}, {}, {}, {}, true},
        {"run going, stopped",
         {true, false, false, 0},
         {true},
         {Q::kProductionRunning},
         {ECloseStep::kStopProductionRun},
         true},
        {"run going, kept",
         {true, true, true, 3},
         {false},
         {Q::kProductionRunning},
         {ECloseStep::kKeepOpen},
         false},
        // Stopping a dialogue leaves the station as it stands: the page's
        // unwritten changes are not asked about after it.
        {"dialogue and changes",
         {false, true, true, 0},
         {true},
         {Q::kDialogueRunning},
         {ECloseStep::kStopDialogues},
         true},
        {"changes kept",
         {false, false, true, 0},
         {false},
         {Q::kUnwrittenChanges},
         {ECloseStep::kKeepOpen},
         false},
        {"all four",
         {true, true, true, 2},
         {true, true, true},
         {Q::kProductionRunning, Q::kDialogueRunning, Q::kUnexportedRows},
         {ECloseStep::kStopProductionRun, ECloseStep::kStopDialogues, ECloseStep::kAskOn},
         true},
        {"rows kept",
         {false, false, true, 1},
         {true, false},
         {Q::kUnwrittenChanges, Q::kUnexportedRows},
         {ECloseStep::kAskOn, ECloseStep::kKeepOpen},
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CloseQuestions questions;
        questions.Begin();
        std::vector<Q> asked;
        std::vector<ECloseStep> steps;
        bool closes = true;
        while (const auto question = questions.Next(c.state)) {
            asked.push_back(question->which);
            EXPECT_FALSE(question->yesIsDefault); // a stray Enter keeps things as they are
            const ECloseStep step = questions.Answer(c.answers.at(asked.size() - 1));
            steps.push_back(step);
            if (step == ECloseStep::kKeepOpen) {
                closes = false;
                break;
            }
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(closes, c.closes);
    }
}

TEST(CloseQuestions, WordsAndButtons)
{
    CloseQuestions questions;
    questions.Begin();
    const auto rows = questions.Next({false, false, false, 4});
    ASSERT_TRUE(rows);
    EXPECT_NE(rows->text.find("结果表中有 4 行还没有导出"), std::string::npos);
    EXPECT_EQ(rows->yes, "关闭");
    EXPECT_EQ(rows->no, "返回");
    questions.Answer(false);

    // A new attempt asks again from the first question.
    questions.Begin();
    const auto run = questions.Next({true, false, false, 0});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->yes, "停止并关闭");
    EXPECT_EQ(run->no, "继续运行");
}

} // namespace
} // namespace qlx::pages
