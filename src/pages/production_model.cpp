// The production run: each port's state, the plan's rows across the ports and
// the results rows, from the workers' events.
#include "pages/production_model.h"

#include "pages/problem_words.h"
#include "platform/platform.h"

#include <ctime>

namespace qlx::pages
{
namespace
{

// "YYYY-MM-DD" of the day a worker's event of `time` ("HH:MM:SS") came on:
// today, or yesterday when that time of day is still to come (the event
// was sent just before midnight). "" when the system cannot say.
std::string EventDate(const std::string& time)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!LocalTime(now, &local))
        return {};
    char clock[16] = {};
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    if (time.size() == 8 && time > clock) {
        now -= 24 * 60 * 60;
        if (!LocalTime(now, &local))
            return {};
    }
    char date[16] = {};
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

} // namespace

using profile::ECause;
using profile::EEndReason;
using profile::EEvent;
using profile::EPhase;
using profile::SEvent;

ProductionRun::ProductionRun(std::vector<std::string> ports, profile::CPlanAllocator plan,
                             int runNumber, ERunRows rows)
    : m_portNames(std::move(ports)), m_plan(std::move(plan)), m_runNumber(runNumber),
      m_rowSource(rows)
{
    for (const std::string& name : m_portNames)
        m_ports[name];
}

SPortRun& ProductionRun::port(const std::string& name)
{
    return m_ports[name];
}

const SPortRun& ProductionRun::Port(const std::string& name) const
{
    static const SPortRun none;
    const auto found = m_ports.find(name);
    return found != m_ports.end() ? found->second : none;
}

void ProductionRun::WorkerStarted(const std::string& name)
{
    SPortRun& run = port(name);
    run.state = EPortRun::kStarting;
    run.status = "正在打开端口";
    run.sawEnd = false;
    run.sawError = false;
    run.inputClosed = false;
    run.finishing = false;
    run.planPending = false;
    run.inStation = false;
    run.writeBegun = false;
}

size_t ProductionRun::addRow(const std::string& portName, SPortRun& run, bool ok, bool written,
                             std::optional<int> channel, const std::string& failure,
                             const std::string& time)
{
    SResultRow row;
    row.run = m_runNumber;
    row.date = EventDate(time);
    row.time = time;
    row.port = portName;
    row.family = run.family;
    row.version = run.version;
    row.channel = channel;
    row.written = written;
    row.changes = run.changes;
    row.verify = run.verify;
    row.ok = ok;
    row.failure = failure;
    m_rows.push_back(row);
    run.lastOk = ok;
    run.lastChannel = channel;
    run.lastResult = ok ? "上一台：成功" + (channel ? "，频道 " + std::to_string(*channel) : "")
                        : "上一台：失败，" + failure;
    run.inStation = false;
    run.writeBegun = false;
    run.sent.clear();
    run.changes.clear();
    run.verify.clear();
    return m_rows.size() - 1;
}

void ProductionRun::answerPlan(const std::string& name, SReaction* reaction)
{
    SPortRun& run = port(name);
    if (run.inputClosed)
        return;
    if (run.finishing) {
        // The worker stops at once when it waits for a row: none is sent.
        run.planPending = false;
        return;
    }
    if (std::optional<profile::SPlanRow> row = m_plan.Take(name)) {
        run.planPending = false;
        reaction->commands.push_back({SWorkerCommand::kSendLine, name, profile::PlanLine(*row)});
        if (row->channel)
            run.status = "正在写入，频道 " + std::to_string(*row->channel);
        return;
    }
    if (m_plan.UsedUp()) {
        run.planPending = false;
        run.inputClosed = true;
        run.status = UsedUpWords() + "，正在结束";
        reaction->commands.push_back({SWorkerCommand::kCloseInput, name, {}});
        return;
    }
    // Every row left is held by a station on another port: if one fails, its
    // row comes back and goes to this station.
    run.planPending = true;
    run.status = "等待其他端口退回频道";
}

void ProductionRun::answerWaitingPorts(SReaction* reaction)
{
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        if (run.planPending)
            answerPlan(name, reaction);
    }
    if (!m_plan.UsedUp())
        return;
    // Nothing is left for any station: workers that hold no station stop now
    // rather than log in to one they cannot give a row.
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        const bool running = run.state != EPortRun::kIdle && run.state != EPortRun::kEnded &&
                             run.state != EPortRun::kGaveUp && run.state != EPortRun::kCrashed;
        if (running && !run.inputClosed && !m_plan.Held(name)) {
            run.inputClosed = true;
            run.status = UsedUpWords() + "，正在结束";
            reaction->commands.push_back({SWorkerCommand::kCloseInput, name, {}});
        }
    }
}

SReaction ProductionRun::OnLine(const std::string& name, std::string_view line)
{
    SReaction reaction;
    if (profile::TrimBlanks(line).empty())
        return reaction;
    const SEvent event = profile::DecodeEvent(line);
    SPortRun& run = port(name);
    switch (event.kind) {
    case EEvent::kNotJson:
        reaction.problem = "工作进程输出了无法识别的内容：" + ShownWords(event.raw, 120);
        break;
    case EEvent::kUnknown:
        break;
    case EEvent::kOpen:
    case EEvent::kWaiting:
        run.state = EPortRun::kWaiting;
        // Short enough for the status column; the last result's details are
        // in the results table.
        if (event.kind == EEvent::kOpen || run.lastResult.empty())
            run.status = "等待基站开机";
        else
            // The channel goes on the station's label before it is put away.
            run.status = !run.lastOk ? "失败，请换下一台基站"
                         : run.lastChannel
                             ? "成功（频道 " + std::to_string(*run.lastChannel) + "），请换下一台"
                             : "成功，请换下一台基站";
        break;
    case EEvent::kStation:
        run.state = EPortRun::kBusy;
        run.inStation = true;
        run.writeBegun = false;
        run.family = event.family;
        run.version = event.version;
        run.sent.clear();
        run.changes.clear();
        run.verify.clear();
        run.status = "检测到 " + event.family + " " + std::to_string(event.version) + "，正在登录";
        break;
    case EEvent::kLogin:
        run.status = "已登录，正在读取";
        break;
    case EEvent::kStep:
        if (event.dialogue == EPhase::kWrite)
            run.writeBegun = true;
        run.status = StepStatusWords(event);
        break;
    case EEvent::kRead:
        break;
    case EEvent::kPlanWanted:
        answerPlan(name, &reaction);
        break;
    case EEvent::kWritten:
        run.writeBegun = true;
        run.sent = event.changes;
        // Said as sent until a verify has read the station back.
        run.changes = SentChangesWords(run.sent);
        break;
    case EEvent::kVerify:
        run.verify = VerifyWords(event.ok, event.differences);
        run.changes = ConfirmedChangesWords(run.sent, event.differences);
        break;
    case EEvent::kResult: {
        // The worker names the channel its station was given; null means
        // the station never got its row (a stop while it waited, a station
        // swapped before the write), so the row held for it is no channel
        // of this station's and is only given back.
        const std::optional<int> channel = event.channel;
        // A red station stopped part-way through its write-down still took
        // the steps before; the result lists them.
        if (!event.ok && event.partlyWritten && run.changes.empty() && event.hasChanges)
            run.changes = SentChangesWords(event.changes);
        const std::string failure = event.ok ? std::string() : ResultFailureWords(event);
        if (run.verify.empty())
            run.verify =
                event.cause == ECause::kVerify ? "不一致" : (run.changes.empty() ? "" : "未校验");
        run.crashesInRow = 0;
        run.planPending = false;
        // Its own step events count too: a station the worker began to
        // write may hold the channel, whatever its result says.
        const bool written = profile::ChannelWentIn(event) || run.writeBegun;
        reaction.finishedRow = addRow(name, run, event.ok, written, channel, failure, event.time);
        m_plan.Finish(name, written);
        run.status = run.lastResult;
        answerWaitingPorts(&reaction);
        break;
    }
    case EEvent::kPortLost:
        run.state = EPortRun::kLost;
        run.status = PortLostWords(event);
        break;
    case EEvent::kError:
        run.status = "出错：" + ErrorWords(event);
        run.lastResult = run.status;
        run.sawError = true;
        break;
    case EEvent::kEnd:
        run.sawEnd = true;
        run.state = EPortRun::kEnded;
        if (event.reason == EEndReason::kPlanUsedUp)
            run.status = UsedUpWords() + "，已结束";
        else if (event.reason == EEndReason::kError)
            run.status = run.sawError ? run.lastResult : "出错结束";
        else if (m_plan.UsedUp())
            run.status = UsedUpWords() + "，已结束";
        else
            run.status = "已停止";
        break;
    }
    return reaction;
}

SReaction ProductionRun::OnWorkerEnded(const std::string& name, bool stopping,
                                       const std::string& time)
{
    SReaction reaction;
    SPortRun& run = port(name);
    run.planPending = false;
    // A station the worker had begun to write may hold its channel.
    const bool written = run.inStation && run.writeBegun;
    if (!run.sawEnd) {
        // The worker never said how its station ended: whatever it was doing
        // may have stopped in the middle of the write-down.
        if (run.inStation) {
            std::optional<int> channel;
            if (const std::optional<profile::SPlanRow> held = m_plan.Held(name))
                channel = held->channel;
            reaction.finishedRow =
                addRow(name, run, false, written, channel, CrashWords(written, stopping), time);
        }
        ++run.crashesInRow;
        if (stopping) {
            run.state = EPortRun::kEnded;
            run.status = "已停止（工作进程被强制结束）";
        } else if (run.crashesInRow >= kMaxCrashesInRow) {
            run.state = EPortRun::kGaveUp;
            run.status =
                "工作进程连续 " + std::to_string(run.crashesInRow) + " 次意外退出，已放弃该端口";
        } else {
            run.state = EPortRun::kCrashed;
            run.status = "工作进程意外退出，稍后重新启动";
        }
    } else {
        run.state = EPortRun::kEnded;
    }
    m_plan.Finish(name, written);
    run.inStation = false;
    answerWaitingPorts(&reaction);
    return reaction;
}

void ProductionRun::WorkerCouldNotStart(const std::string& name, const std::string& why)
{
    SPortRun& run = port(name);
    run.state = EPortRun::kEnded;
    run.status = why;
    run.planPending = false;
    m_plan.Finish(name, false);
}

bool ProductionRun::ShouldRestart(const std::string& name) const
{
    return Port(name).state == EPortRun::kCrashed;
}

SReaction ProductionRun::FinishThenStop()
{
    SReaction reaction;
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        const bool running = run.state != EPortRun::kIdle && run.state != EPortRun::kEnded &&
                             run.state != EPortRun::kGaveUp && run.state != EPortRun::kCrashed;
        if (!running || run.inputClosed || run.finishing)
            continue;
        run.finishing = true;
        run.planPending = false;
        if (run.inStation && run.writeBegun)
            run.status = "正在完成这台基站，完成后停止";
        else
            run.status = "正在停止";
        reaction.commands.push_back({SWorkerCommand::kSendLine, name, kFinishLine});
    }
    return reaction;
}

std::optional<int> ProductionRun::HighestChannelGiven() const
{
    std::optional<int> highest;
    for (const SResultRow& row : m_rows) {
        if ((row.ok || row.written) && row.channel && (!highest || *row.channel > *highest))
            highest = row.channel;
    }
    return highest;
}

std::string ProductionRun::UsedUpWords() const
{
    return m_rowSource == ERunRows::kChannels ? "频道已用完" : "计划已用完";
}

std::string ProductionRun::Summary() const
{
    int green = 0;
    for (const SResultRow& row : m_rows)
        green += row.ok ? 1 : 0;
    std::string words = "已完成 " + std::to_string(m_rows.size()) + " 台：成功 " +
                        std::to_string(green) + " 台，失败 " +
                        std::to_string(m_rows.size() - green) + " 台";
    if (!m_plan.HasRows())
        return words;
    // Channels counted up have no "rows" the operator wrote: the page's
    // 下一个频道 says where they stand; only their end is worth a word here.
    if (m_rowSource == ERunRows::kChannels)
        return m_plan.UsedUp() ? words + "；频道已用完" : words;
    return words + (m_plan.UsedUp() ? "；计划已用完"
                                    : "；计划剩余 " + std::to_string(m_plan.RowsLeft()) + " 行");
}

} // namespace qlx::pages
