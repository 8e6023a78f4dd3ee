// The import page's state without a toolkit: whether 打开 and 导入 can be
// used, the script path the operator chose or typed, where a replay stands
// and what the status line and the log pane say. The Qt page (and the Win32
// one) report each notification and each operator action here and render
// View(); nothing is read back from a widget.
#pragma once

#include "protocol/notify.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx
{
class CStationLink;
}

namespace qlx::pages
{

// What the page shows.
struct SImportView {
    bool browseEnabled = true;
    bool importEnabled = false;
    // Why 导入 cannot be pressed now; "" while it can.
    std::string importToolTip;
    std::string path;
    std::string status = "空闲";
    // The status line tells of a replay that did not go through: a failed
    // pair, a script that could not be opened, an early end. Drawn to stand
    // out until the next replay starts or the port closes.
    bool statusFailed = false;
    // The progress bar: shown while a replay runs; steps 0 means the count of
    // lines is not known yet (a busy bar).
    bool progressVisible = false;
    int step = 0;
    int steps = 0;
    bool operator==(const SImportView&) const = default;
};

// Where the last (or the running) replay stands.
struct SReplayState {
    bool running = false;
    int step = 0;        // the line about to be sent, 1-based
    int steps = 0;       // the lines the replay will send
    int sent = 0;        // lines sent by the replay that ended
    bool failed = false; // ended early (file error, stop, lost link)
    int pairsPassed = 0;
    int pairsFailed = 0;
    bool cannotOpen = false; // the script could not be read
    int malformedLine = 0;   // the line whose malformed text stopped the replay
};

// The longest reply a failed pair's line shows, in bytes: enough for a
// station's short answer, not for a screen of its start-up output.
inline constexpr int kPairReplyShown = 60;

// A question to put to the operator before going on: `yes` goes on (the
// front end then calls ImportConfirmed), `no` is the default and keeps things
// as they are.
struct SImportQuestion {
    std::string text;
    std::string yes;
    std::string no;
};

// What the page must do after a notification or an action.
struct SImportReaction {
    std::vector<std::string> logTexts;         // appended to the pane, as they came
    std::optional<std::string> startReplay;    // start a replay of this path on the link
    std::optional<std::string> rememberFolder; // the folder to offer next time
    std::optional<SImportQuestion> ask;        // ask this first
};

class ImportPageModel
{
public:
    // One core notification (from the link's sink).
    SImportReaction OnNotification(const SNotification& note);
    // The settings page has a port open (WM_IMP_ENABLE). A port that closes
    // says so in the pane, under the 连接成功 of its station.
    SImportReaction SetPortOpen(bool open);

    // The operator typed in the path field, or the page filled it in.
    void EditPath(const std::string& path)
    {
        m_view.path = path;
        UpdateButtons();
    }
    // The folder the file chooser opens in: that of the last script chosen
    // (remembered across runs; the front end keeps it).
    void SetRememberedFolder(const std::string& folder) { m_folder = folder; }
    const std::string& BrowseFolder() const { return m_folder; }
    // The file chooser returned `path` ("" when cancelled): the field takes
    // it either way; a chosen file's folder is remembered.
    SImportReaction FileChosen(const std::string& path);
    // 导入 pressed; `haveLink`: the page replays on a station link;
    // `unwrittenChanges`: the settings page holds changes not yet written,
    // which the read-back after a replay would replace: the operator is
    // asked first, as closing the window asks.
    SImportReaction ImportPressed(bool haveLink, bool unwrittenChanges = false);
    // The operator answered the question of ImportPressed with its `yes`.
    SImportReaction ImportConfirmed();

    const SImportView& View() const { return m_view; }
    const SReplayState& Replay() const { return m_replay; }

private:
    void UpdateButtons();
    void PairDone(const SImportPairOutcome& pair, SImportReaction& reaction);
    void ReplayEnded(int sent);

    SImportView m_view;
    SReplayState m_replay;
    std::string m_folder;
    bool m_portOpen = false;
    int m_dialoguesRunning = 0; // any dialogue on the link keeps 导入 off
    std::string m_replayPath;   // the path the running (or last) replay was given
    bool m_asked = false;       // a question of ImportPressed awaits its answer
};

// "期望“OK”，收到“ERR 4”": a failed pair's expected text and the station's
// reply, its line ends and runs of spaces made one space and cut to
// kPairReplyShown bytes.
std::string PairOutcomeWords(const SImportPairOutcome& pair);

// The file's name without its folders ("/tmp/a.txt" -> "a.txt").
std::string FileNameOfPath(const std::string& path);

// The folder of a file path ("/tmp/scripts/a.txt" -> "/tmp/scripts"), made
// absolute against the working folder.
std::string FolderOfPath(const std::string& path);

// Starts the replay `reaction` asks for (its startReplay) on `link`, on a
// worker thread, the same for every front end. The replay owns its copy of
// the path: a second press cannot change the path of a replay that is still
// waiting for the link. Returns whether a replay started.
bool CarryOutOnLink(const SImportReaction& reaction, CStationLink& link);

} // namespace qlx::pages
