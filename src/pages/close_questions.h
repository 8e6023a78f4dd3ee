// What the main window asks before it closes, in order: a production run
// still going, a dialogue with the station still running, changes on the
// settings page not yet written, results not yet exported. Each question is
// asked only while its cause holds; an answer either keeps the window open
// or says what to end before the next question.
#pragma once

#include <optional>
#include <string>

namespace qlx::pages
{

// Longest wait, in milliseconds, for running dialogues to end once they are
// asked to stop or the link is closed as the window closes: they end within
// one take of the closed link.
inline constexpr int kDialoguesEndWaitMs = 5000;

// Where the window stands when the operator asks to close it; the pages
// answer each part (the production page: a run going, rows not exported).
struct SCloseState {
    bool productionRunning = false;
    bool dialogueRunning = false;
    bool unwrittenChanges = false;
    int unexportedRows = 0;
};

enum class ECloseQuestion {
    kProductionRunning,
    kDialogueRunning,
    kUnwrittenChanges,
    kUnexportedRows
};

struct SCloseQuestion {
    ECloseQuestion which;
    std::string text;
    std::string yes; // the button that goes on closing
    std::string no;  // the button that keeps the window open
    bool yesIsDefault = false;
};

// What the window does with an answer.
enum class ECloseStep {
    kKeepOpen,          // the close is called off
    kStopProductionRun, // stop every port of the run, then ask on
    kStopDialogues,     // let the running dialogue finish its line, then ask on
    kAskOn,             // nothing to end: the next question
};

class CloseQuestions
{
public:
    // A new attempt to close: every question may be asked again.
    void Begin() { m_next = 0; }
    // The next question that `now` calls for; none: the window closes.
    std::optional<SCloseQuestion> Next(const SCloseState& now);
    // The operator's answer to the question Next returned last.
    ECloseStep Answer(bool yes);

private:
    int m_next = 0;
    std::optional<ECloseQuestion> m_asked;
};

} // namespace qlx::pages
