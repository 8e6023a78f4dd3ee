// The production page model: the port list, the controls, the run and its
// rows, stopping, the port status texts.
#include "pages/production_page_model.h"

#include "diag/log.h"
#include "pages/import_page_model.h"
#include "pages/page_text.h"
#include "pages/problem_words.h"
#include "platform/platform.h"
#include "station_profile/channels.h"

#include <filesystem>
#include <system_error>

namespace qlx::pages
{

// Turns operator actions and worker reports into the state a page draws. Worker lines and exits go
// to the current run, and its reactions come back through Take, which copies finished rows into
// the results and sets the summary. Stopping goes from StopQuestion to StopAnswered, then to
// FinishThenStop or StopNow; the flags these set steer the controls until RunEnded clears them.
// RunEnded also moves the starting channel on for the next run by channels.
std::string DevicePath(const std::string& name)
{
    if (name.empty())
        return {};
    // A bare name gets the device folder: "ttyUSB0" becomes "/dev/ttyUSB0". A leading slash, a
    // backslash or a colon marks a path that is used as it stands.
    const std::string path = name.front() == '/' || name.find('\\') != std::string::npos ||
                                     name.find(':') != std::string::npos
                                 ? name
                                 : "/dev/" + name;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(PathFromUtf8(path), error);
    // canonical() follows links but fails when the device is not there; the spelled path then
    // stands in, so an unplugged port can still be compared by name.
    if (error)
        return path;
    // u8string() yields char8_t text, which does not convert to std::string, so the bytes are
    // copied over.
    const std::u8string text = canonical.u8string();
    return std::string(text.begin(), text.end());
}

// Rebuilds the list in priority order: fixed, found, typed, then ports serving a run. The first
// entry with a given path wins, so a later source cannot replace its names.
void ProductionPageModel::FillPorts(const std::vector<SSerInfo>& fixed,
                                    const std::vector<SSerInfo>& found,
                                    const std::vector<std::string>& serving)
{
    std::vector<SPortChoice> entries;
    // Duplicates are matched by exact path here, and a port that was listed before keeps its tick.
    const auto add = [&](const SSerInfo& info) {
        for (const SPortChoice& entry : entries) {
            if (entry.info.path == info.path)
                return;
        }
        SPortChoice entry;
        entry.info = info;
        for (const SPortChoice& old : m_ports) {
            if (old.info.path == info.path)
                entry.checked = old.checked;
        }
        entries.push_back(entry);
    };
    for (const SSerInfo& info : fixed)
        add(info);
    for (const SSerInfo& info : found)
        add(info);
    // What the operator typed stays, unless a listing shows the same device.
    for (const SSerInfo& info : m_typed) {
        bool listed = false;
        // Compared as devices, not as spellings: a typed link to a listed port adds no second row.
        // The typed entry stays in m_typed and shows again once no listing has that device.
        for (const SPortChoice& entry : entries)
            listed = listed || DevicePath(entry.info.path) == DevicePath(info.path);
        if (!listed)
            add(info);
    }
    // A port serving a run is held by its worker and so is not found: it
    // stays listed.
    for (const SPortChoice& old : m_ports) {
        for (const std::string& path : serving) {
            if (path == old.info.path)
                add(old.info);
        }
    }
    // Replaced last, because the ticks and the serving ports above are read from the old list.
    m_ports = std::move(entries);
}

// Returns a message only when the device is missing; blank text and success both return nothing. A
// port already listed is just ticked, before `present` is looked at, so it is accepted even when
// `present` is false.
std::optional<SProductionMessage> ProductionPageModel::AddTypedPort(const std::string& text,
                                                                    bool present)
{
    const std::string path(profile::TrimBlanks(text));
    if (path.empty())
        return std::nullopt;
    for (SPortChoice& entry : m_ports) {
        if (DevicePath(entry.info.path) == DevicePath(path)) {
            entry.checked = true;
            return std::nullopt;
        }
    }
    if (!present)
        return SProductionMessage{SProductionMessage::kWarning,
                                  "没有这个设备：" + path +
                                      "。请检查端口名称，以及串口适配器是否已插好。"};
    SSerInfo info;
    info.path = path;
    info.comName = path;
    info.displayName = path;
    // Kept here as well as in m_ports, since FillPorts rebuilds the list and takes typed ports
    // from m_typed.
    m_typed.push_back(info);
    SPortChoice entry;
    entry.info = info;
    entry.checked = true;
    m_ports.push_back(entry);
    return std::nullopt;
}

bool ProductionPageModel::CheckPort(const std::string& path, bool checked)
{
    for (SPortChoice& entry : m_ports) {
        if (entry.info.path == path) {
            entry.checked = checked;
            return true;
        }
    }
    return false;
}

SProductionControls ProductionPageModel::Controls(bool busy) const
{
    SProductionControls controls;
    controls.startEnabled = !busy;
    controls.stopEnabled = busy && !m_stopping;
    // While the stations being written are finished, the button offers the
    // other way out.
    controls.stopText = m_stopping && busy    ? "正在停止…"
                        : m_finishing && busy ? "立即停止"
                                              : PageControlText(EPageControl::kStop).words;
    controls.portsCheckable = !busy;
    controls.setupEnabled = !busy;
    controls.channelFields = !busy && m_override == EOverride::kChannels;
    controls.planFields = !busy && m_override == EOverride::kPlan;
    // Depends on the collected rows, not on `busy`, so results can be exported while a run goes
    // on.
    controls.exportEnabled = !m_results.empty();
    controls.nextChannel = NextChannelWords(busy);
    return controls;
}

// During a run by channels the answer comes from the run's plan; when idle it is worked out from
// the start channel and the skip field. Otherwise it is empty.
std::string ProductionPageModel::NextChannelWords(bool busy) const
{
    // The technician writes the channel on the station's label: which one
    // comes next must be plain to see, before and during a run by channels.
    if (m_run && busy && m_runByChannels) {
        const profile::CPlanAllocator& plan = m_run->Plan();
        if (const std::optional<profile::SPlanRow> next = plan.NextFree(); next && next->channel)
            return "下一个频道：" + std::to_string(*next->channel);
        if (plan.UsedUp())
            return "频道已分配完";
        // Neither free nor used up: the channels left are held by stations, and one that fails
        // before its write-down gives its channel back.
        return "下一个频道：等待其他端口退回";
    }
    if (!busy && m_override == EOverride::kChannels) {
        std::set<int> skip;
        if (!ReadSkipField(m_skipText, &skip).empty())
            return {}; // the skip list's problem is said at 开始
        const std::optional<int> next = profile::NextChannel(m_channelStart, skip);
        return next ? "下一个频道：" + std::to_string(*next)
                    : "从 " + std::to_string(m_channelStart) + " 起没有可分配的频道";
    }
    return {};
}

void ProductionPageModel::WorkerStarted(const std::string& name)
{
    if (m_run)
        m_run->WorkerStarted(name);
}

// Needs m_run whenever a row is finished; the callers check it. finishedRow counts within the run
// while the returned index counts within m_results: with 4 rows already there, the run's row 0
// becomes index 4.
SProductionReaction ProductionPageModel::Take(const SReaction& reaction)
{
    SProductionReaction taken;
    taken.commands = reaction.commands;
    if (reaction.finishedRow) {
        const SResultRow& row = m_run->Rows().at(*reaction.finishedRow);
        m_results.push_back(row);
        m_summary = m_run->Summary();
        // The technician looks at the stations, not at the screen: one beep
        // says "done, swap", two say "look at this one".
        taken.row = SFinishedRow{m_results.size() - 1, row.ok ? 1 : 2};
        // The next 开始 looks for the green stations' channels in these lines.
        LogPrint(row.ok ? kLogInfo : kLogWarning, "%s", ResultLogLine(row).c_str());
    }
    if (!reaction.problem.empty()) {
        LogPrint(kLogWarning, "%s", reaction.problem.c_str());
        // Takes the place of the summary until the next finished row or the end of the run writes
        // it again.
        m_summary = reaction.problem;
    }
    return taken;
}

SProductionReaction ProductionPageModel::OnLine(const std::string& name, std::string_view line)
{
    if (!m_run)
        return {};
    return Take(m_run->OnLine(name, line));
}

SProductionReaction ProductionPageModel::OnWorkerEnded(const std::string& name, int exitCode,
                                                       bool failedToStart, bool inputClosed,
                                                       const std::string& errorText,
                                                       const std::string& time)
{
    if (!m_run)
        return {};
    SProductionReaction reaction;
    if (failedToStart) {
        m_run->WorkerCouldNotStart(name, "无法启动 qlxbs-cli：" + errorText);
    } else {
        const bool sawEnd = m_run->Port(name).sawEnd;
        // A worker that was told to stop, or whose input was closed, is not marked as crashed even
        // without its end event, so it is not started again.
        reaction = Take(m_run->OnWorkerEnded(name, m_stopping || inputClosed, time));
        if (!sawEnd)
            LogPrint(kLogWarning,
                     "Production run: the worker of %s ended without its end event (exit %d).",
                     name.c_str(), exitCode);
    }
    // Asked after the run has taken in the exit, as that is what sets the crashed state. A failed
    // start leaves the port ended, so it gives false.
    reaction.restart = MayStart(name);
    return reaction;
}

// Only a crashed port qualifies. The third crash in a row (kMaxCrashesInRow) makes it given up
// instead; a station result in between resets that count.
bool ProductionPageModel::MayStart(const std::string& name) const
{
    return m_run && !Ending() && m_run->ShouldRestart(name);
}

// Nothing is asked when idle or once an immediate stop is under way. The button order is a
// contract with StopAnswered, which gets only the index.
std::optional<SProductionQuestion> ProductionPageModel::StopQuestion(bool busy) const
{
    if (!busy || m_stopping)
        return std::nullopt;
    SProductionQuestion question;
    if (m_finishing) {
        question.text = "正在等待写入中的基站完成。立即停止会在当前步骤完成后停止，"
                        "这些基站可能只写入了部分设置（结果表中会标红）。\n\n要立即停止吗？";
        question.buttons = {"立即停止", "继续等待"};
        return question;
    }
    // One click must not turn every station being written into a partly
    // written one: the default lets them finish; Escape keeps the run going.
    question.choice = true;
    question.text = "要停止批量配置吗？\n\n"
                    "完成后停止：正在写入的基站写完并校验后停止，其余端口立即停止。\n"
                    "立即停止：正在写入的基站在当前步骤完成后停止，可能只写入了部分设置，"
                    "需要重新配置。";
    question.buttons = {"完成正在写入的基站后停止", "立即停止", "继续运行"};
    question.defaultIndex = 0;
    question.escapeIndex = 2;
    return question;
}

// Index 0 means "stop now" while finishing but "finish, then stop" before that, so m_finishing
// must not change between question and answer.
EStopAction ProductionPageModel::StopAnswered(int answer) const
{
    if (m_finishing)
        return answer == 0 ? EStopAction::kStopNow : EStopAction::kNone;
    switch (answer) {
    case 0:
        return EStopAction::kFinishThenStop;
    case 1:
        return EStopAction::kStopNow;
    // Covers "keep running" (2) and any other index: an unclear answer never stops the run.
    default:
        return EStopAction::kNone;
    }
}

// Only sets the flag; it sends the workers nothing.
void ProductionPageModel::StopNow()
{
    m_stopping = true;
}

// The returned commands carry the finish line for each running worker whose input is open; the
// caller has to send them.
SProductionReaction ProductionPageModel::FinishThenStop()
{
    m_finishing = true;
    LogPrint(kLogInfo, "%s", "批量配置：停止，正在写入的基站完成后结束");
    return m_run ? Take(m_run->FinishThenStop()) : SProductionReaction{};
}

bool ProductionPageModel::RunEnded()
{
    if (!m_run)
        return false;
    // Read before the flags are cleared, for the log line below.
    const bool wasStopping = Ending();
    m_stopping = false;
    m_finishing = false;
    if (m_runByChannels) {
        // Past the highest channel that went in (a red station's too, once
        // its write-down began), not to the lowest one left: a channel given
        // back below it stays unused rather than risk a channel twice.
        if (const std::optional<int> highest = m_run->HighestChannelGiven()) {
            // If the highest channel given was 12, the search starts at 13 and passes over the
            // run's skipped channels. With none left, the start rests at kLastChannel.
            const std::optional<int> next = profile::NextChannel(*highest + 1, m_runSkip);
            m_channelStart = next ? *next : kLastChannel;
        }
    }
    const std::string summary = m_run->Summary();
    m_summary = summary + "。批量配置已结束。";
    LogPrint(
        kLogInfo, "%s",
        ("批量配置结束" + std::string(wasStopping ? "（已停止）" : "") + "：" + summary).c_str());
    return true;
}

// For a port in the run, the run's status is the text and the last result the tip, unless that
// would repeat the text. The note about the settings page is only for ports outside the run.
SPortStatus ProductionPageModel::PortStatus(
    const std::string& path, const std::string& heldPath,
    const std::function<std::string(const std::string&)>& workerError) const
{
    SPortStatus status;
    bool inRun = false;
    if (m_run) {
        for (const auto& [name, runPath] : m_paths) {
            if (runPath != path)
                continue;
            inRun = true;
            const SPortRun& port = m_run->Port(name);
            status.text = port.status;
            if (!port.lastResult.empty() && port.lastResult != port.status)
                status.tip = port.lastResult;
            // A port that is done says why its worker could not go on.
            const std::string error = workerError ? workerError(name) : std::string();
            // An error replaces the last result only once the worker is gone; while it is running
            // the last result stays.
            if (!error.empty() &&
                (port.state == EPortRun::kGaveUp || port.state == EPortRun::kEnded ||
                 port.state == EPortRun::kCrashed))
                status.tip = error;
        }
    }
    const std::string held = DevicePath(heldPath);
    if (!inRun && !held.empty() && DevicePath(path) == held)
        status.text = "已在“常规设置”页打开，不能用于批量配置";
    // The tip opens with the status itself, then any detail on a new line.
    status.tip = status.tip.empty() ? status.text : status.text + "\n" + status.tip;
    return status;
}

std::string ProductionPageModel::ExportFailedWords(const std::string& path, const std::string& why)
{
    return "结果无法导出到 " + path + "：" + why;
}

// The stamp goes down to the minute, so two exports within one minute propose the same name. If
// the local time cannot be had, the stamp is empty.
std::string ProductionPageModel::ExportFileName(std::time_t now)
{
    std::tm local{};
    char stamp[32] = "";
    if (LocalTime(now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M", &local);
    return std::string("批量配置-") + stamp + ".csv";
}

// "out" becomes "out.csv", while "out.txt" is kept. An empty choice stays empty rather than
// turning into a file named ".csv".
std::string ProductionPageModel::ExportPath(const std::string& chosen)
{
    if (chosen.empty() || PathFromUtf8(chosen).has_extension())
        return chosen;
    return chosen + ".csv";
}

std::string ProductionPageModel::FileChosen(const std::string& path)
{
    m_folder = FolderOfPath(path);
    return m_folder;
}

} // namespace qlx::pages
