// The production page (tab "批量配置") without a toolkit: what the operator
// chose (the profile, the ports, channels from N with a skip list or a plan
// file), whether each control can be used, what 开始 refuses and what it
// asks, the worker's command line per port, the run (ProductionRun) and the
// rows of every run of the session, the port status texts, the stop choice
// and what the page shows and beeps. The worker pool (production_workers.h)
// starts, feeds, restarts and stops the worker processes; each window gives
// it their processes and keeps only its widgets, and tells the model whether
// any worker still runs (`busy`).
#pragma once

#include "link/port_discovery.h"
#include "pages/production_model.h"
#include "protocol/settings_table.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qlx::pages
{

// The per-station overrides.
enum class EOverride { kNone, kChannels, kPlan };

// A message box: its kind and words, and the control that takes the focus.
struct SProductionMessage {
    enum EKind { kWarning, kCritical } kind = kWarning;
    std::string text;
    bool focusSkip = false; // the skip list is what is wrong
};

// A question: yes/no (the second, "no", the default and the escape), or a
// choice among several buttons.
struct SProductionQuestion {
    bool choice = false;
    std::string text;
    std::vector<std::string> buttons;
    int defaultIndex = 1;
    int escapeIndex = 1;
};

// A port of the list and whether it is checked.
struct SPortChoice {
    SSerInfo info;
    bool checked = false;
};

// The enabling of the page's controls and the texts that go with them.
struct SProductionControls {
    bool startEnabled = true;
    bool stopEnabled = false;
    std::string stopText = "停止";
    bool portsCheckable = true;
    bool setupEnabled = true;   // the profile (field and button) and the three options
    bool channelFields = false; // channel start, skip label and list
    bool planFields = false;    // plan file field and button
    bool exportEnabled = false;
    std::string nextChannel; // "" hides the label
    bool operator==(const SProductionControls&) const = default;
};

// A port's status column: the words and the tooltip.
struct SPortStatus {
    std::string text;
    std::string tip;
};

// What 开始 found, once the checks passed.
struct SStartPlan {
    std::vector<std::string> names; // the run's names of the ports
    std::vector<std::string> paths; // their device paths, in the same order
    profile::CPlanAllocator plan;
    // Rows of the plan file that give one channel to more than one station,
    // and the question that asks whether to start all the same ("仍然开始"
    // is the first button). Asked first: it is about the file.
    std::optional<SProductionQuestion> sharedChannels;
    // Channels today's log says were given already, and the question that
    // asks whether to start all the same ("仍然开始" is the first button).
    std::optional<SProductionQuestion> givenToday;
};

struct SStartCheck {
    std::optional<SProductionMessage> refusal;
    std::optional<SStartPlan> start;
};

// What 开始 comes to once its questions were answered: the run to start with
// the worker program, or the message that says why not (neither when the
// operator chose not to start).
struct SStartOrder {
    std::optional<SProductionMessage> message;
    std::optional<SStartPlan> start;
    std::string program;
};

// What the stop button leads to.
enum class EStopAction { kNone, kFinishThenStop, kStopNow };

// A row that ended: where it is in Results(), and how many beeps it gets.
struct SFinishedRow {
    size_t index = 0;
    int beeps = 1;
};

// The page's answer to a worker's line or its end.
struct SProductionReaction {
    std::vector<SWorkerCommand> commands;
    std::optional<SFinishedRow> row;
    bool restart = false; // start the port's worker again after the pause
};

class ProductionPageModel
{
public:
    // Between the beeps of a row that ended (SFinishedRow::beeps).
    static constexpr int kBeepSpacingMs = 250;

    // What the operator chose or typed.
    void SetProfilePath(const std::string& path) { m_profilePath = path; }
    const std::string& ProfilePath() const { return m_profilePath; }
    void SetOverride(EOverride choice) { m_override = choice; }
    EOverride Override() const { return m_override; }
    void SetChannelStart(int channel) { m_channelStart = channel; }
    int ChannelStart() const { return m_channelStart; }
    // The channel field's text as typed: a whole number in the channels'
    // range is taken (true when it changed the start), anything else is
    // left for the operator to finish.
    bool ChannelStartTyped(const std::string& text);
    // The profile path to remember for the next session: as 开始 reads it.
    std::string ProfileToRemember() const;
    void SetSkipText(const std::string& text) { m_skipText = text; }
    void SetPlanPath(const std::string& path) { m_planPath = path; }
    const std::string& PlanPath() const { return m_planPath; }

    // The port list after a refresh: `fixed` first, then `found`, none twice;
    // a port keeps its check; a port whose worker runs (`serving`) stays
    // listed although the system no longer offers it (its worker holds it).
    void FillPorts(const std::vector<SSerInfo>& fixed, const std::vector<SSerInfo>& found,
                   const std::vector<std::string>& serving);
    const std::vector<SPortChoice>& Ports() const { return m_ports; }
    // A device path or name the operator typed ("/dev/serial/by-id/…",
    // "COM7"): a listed port that names the same device is checked instead;
    // otherwise it is listed, checked, and stays listed through refreshes.
    // `present`: whether the system knows such a device now; one it does not
    // know is refused with the words for it.
    std::optional<SProductionMessage> AddTypedPort(const std::string& text, bool present);
    // Checks or unchecks a listed port; false when `path` is not listed.
    bool CheckPort(const std::string& path, bool checked);

    // The controls while workers run (`busy`) or not.
    SProductionControls Controls(bool busy) const;

    // A file chosen for the profile: its problem, if any, said at once so
    // that a bad file is known before the stations are.
    std::optional<SProductionMessage> ProfileChosen(const std::string& path);
    // A plan file chosen: checked at once too, as 开始 will check it.
    std::optional<SProductionMessage> PlanChosen(const std::string& path);

    // 开始: the profile, the ports (none the settings page holds: `heldPath`,
    // "" for none), the overrides and today's channels.
    SStartCheck CheckStart(const std::string& heldPath) const;
    // Where the worker program (qlxbs-cli) is, for both windows: beside this
    // program (installed, the portable zip, the build's bin/), then the
    // build tree's bin/ seen from a program built elsewhere in it (tests,
    // benchmarks), then on PATH. "" when not found.
    static std::string WorkerProgram();
    // The worker program was not found.
    static SProductionMessage NoWorkerProgram();
    // 开始 as both windows carry it out: CheckStart, then its questions in
    // turn through `ask` (the file's first, then today's log's), each
    // answered with the index of the button chosen; any other answer than
    // "仍然开始" (0) starts nothing. `program` is the worker program, ""
    // for the one WorkerProgram() finds.
    SStartOrder PrepareStart(const std::string& heldPath, const std::string& program,
                             const std::function<int(const SProductionQuestion&)>& ask) const;
    // The run starts as checked (after the question, if one was asked):
    // makes the run, numbers it and writes its start to the day's log.
    void StartRun(SStartPlan start);

    // The command line of the worker serving `path`, after the program:
    // "--log-dir" with the log folder (when there is one), `options`, then
    // write with the port, the profile, and the run's switches.
    std::vector<std::string> WorkerArguments(const std::string& logFolder,
                                             const std::vector<std::string>& options,
                                             const std::string& path) const;

    // A worker was (re)started; one line of its stdout; it ended.
    void WorkerStarted(const std::string& name);
    SProductionReaction OnLine(const std::string& name, std::string_view line);
    // `inputClosed`: its stdin was closed (asked to stop); `errorText`: the
    // system's words for why it failed (failed to start, crashed).
    SProductionReaction OnWorkerEnded(const std::string& name, int exitCode, bool failedToStart,
                                      bool inputClosed, const std::string& errorText,
                                      const std::string& time);
    // May the worker of `name` be started (again) now.
    bool MayStart(const std::string& name) const;

    // The stop button: the question to ask (none when the press does
    // nothing), then what the answer means.
    std::optional<SProductionQuestion> StopQuestion(bool busy) const;
    EStopAction StopAnswered(int answer) const;
    // A stop of either kind was asked for: no worker is started again.
    void StopNow();
    SProductionReaction FinishThenStop();
    bool Stopping() const { return m_stopping; }
    bool Ending() const { return m_stopping || m_finishing; }
    // Every worker has ended: the run is over. Moves the channel field on
    // past the channels a run by channels gave. False when no run was on.
    bool RunEnded();

    // The status column of the port opened by `path`; `workerError` gives a
    // port's worker's last error words ("" for none).
    SPortStatus PortStatus(const std::string& path, const std::string& heldPath,
                           const std::function<std::string(const std::string&)>& workerError) const;

    const ProductionRun* Run() const { return m_run.get(); }
    // The line under the results.
    const std::string& Summary() const { return m_summary; }
    // Every row of the session, in the table's order.
    const std::vector<SResultRow>& Results() const { return m_results; }
    // Rows added since the last export: closing the window asks first.
    int UnexportedRows() const { return static_cast<int>(m_results.size()) - m_exportedRows; }
    std::string Csv() const { return ResultsCsv(m_results); }
    void Exported() { m_exportedRows = static_cast<int>(m_results.size()); }
    static std::string ExportFailedWords(const std::string& path, const std::string& why);
    // The name the export offers ("批量配置-20261215-1301.csv", local time),
    // and the path chosen with ".csv" added when it has no suffix.
    static std::string ExportFileName(std::time_t now);
    static std::string ExportPath(const std::string& chosen);

    // The profile, plan and export choosers share the folder last used: the
    // three files usually sit together in the job's folder.
    void SetRememberedFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }
    // A file was chosen: returns its folder, now remembered.
    std::string FileChosen(const std::string& path);

    // Highest channel the channel field takes: the channel setting's own.
    static constexpr int kLastChannel = SettingInfo(ESetting::kChannel).maxValue;

private:
    // The run's rows; `profileChannel`: the channel the profile sets, which
    // a plan row without a channel gives. `clashes`: the plan file's rows
    // that give one channel to more than one station.
    std::optional<SProductionMessage> BuildPlan(std::optional<int> profileChannel,
                                                profile::CPlanAllocator* plan,
                                                std::vector<profile::SChannelClash>* clashes) const;
    SProductionReaction Take(const SReaction& reaction);
    std::string NextChannelWords(bool busy) const;

    std::string m_profilePath;
    EOverride m_override = EOverride::kNone;
    int m_channelStart = 2;
    std::string m_skipText;
    std::string m_planPath;
    std::vector<SPortChoice> m_ports;
    std::vector<SSerInfo> m_typed; // ports the operator typed, in order
    std::string m_folder;

    std::unique_ptr<ProductionRun> m_run;
    std::map<std::string, std::string> m_paths; // the run's port name -> device path
    std::string m_runProfile;                   // the run's profile, absolute
    bool m_stopping = false;                    // 立即停止: the workers' stdin is closed
    bool m_finishing = false;                   // 完成后停止: the workers were sent "finish"
    int m_runNumber = 0;
    // The run by channels: what its skip list held (the field moves on from
    // its highest green channel when it ends).
    bool m_runByChannels = false;
    std::set<int> m_runSkip;
    std::string m_summary;
    std::vector<SResultRow> m_results;
    int m_exportedRows = 0;
};

// The same device however it is named: a bare name, a path, a link to it.
std::string DevicePath(const std::string& name);

} // namespace qlx::pages
