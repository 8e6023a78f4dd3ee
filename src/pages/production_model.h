// The production run (tab "批量配置") without Qt: one profile onto station
// after station on several ports, one qlxbs-cli worker per port. The model
// reads the workers' event lines (decoded by the shared layer), shares the
// channels (or the rows of a plan) out across all ports with the shared
// layer's allocator, and keeps each port's state and the results table
// (worded in production_words.h). The Qt page starts the processes and maps
// the model onto widgets; tests drive the model by tables.
//
// The rules it guards: a station that did not end green is never counted as
// done, and a channel that may be in a station is given to no other. A red
// station whose write-down began may hold its channel (the write-down's
// first line): its channel (or plan row) is spent. One that failed before
// anything was written gives it back, to be given to the next station. A
// worker that ended without saying how the station ended leaves a red row
// saying the station may be partly written.
#pragma once

#include "pages/production_words.h"
#include "station_profile/plan_allocator.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::pages
{

enum class EPortRun {
    kIdle,     // not part of the run
    kStarting, // worker started, port not open yet
    kWaiting,  // waiting for a station to power on
    kBusy,     // serving a station
    kLost,     // the port went away; the worker tries to open it again
    kCrashed,  // the worker ended unexpectedly; restarted after a pause
    kGaveUp,   // crashed too often in a row
    kEnded,    // the worker ended (stop, plan used up, error)
};

// One port's part of the run.
struct SPortRun {
    EPortRun state = EPortRun::kIdle;
    std::string status;     // the status column's words
    std::string lastResult; // "上一台：成功，频道 5" / "上一台：失败，…"
    bool lastOk = false;
    std::optional<int> lastChannel;
    int crashesInRow = 0;
    bool sawEnd = false;
    bool sawError = false;    // said why it cannot go on: its end shows that, not "出错结束"
    bool planPending = false; // asked for a row that is not free yet
    bool inputClosed = false; // told to stop (stdin closed)
    bool finishing = false;   // told to finish the station being written, then stop
    // The station being served.
    bool inStation = false;
    bool writeBegun = false;
    std::string family;
    int version = 0;
    std::vector<profile::SSettingChange> sent; // the write-down's changes
    std::string changes;
    std::string verify;
};

// What the page must do after an event.
struct SWorkerCommand {
    enum EKind {
        kSendLine,   // write `line` + "\n" to the worker's stdin
        kCloseInput, // close the worker's stdin: it stops
    } kind;
    std::string port;
    std::string line;
};

struct SReaction {
    std::vector<SWorkerCommand> commands;
    std::optional<size_t> finishedRow; // index into Rows() of a station that ended
    std::string problem;               // a worker problem to show (not JSON)
};

// A worker crashed this many times in a row: its port is given up.
inline constexpr int kMaxCrashesInRow = 3;

// The stdin line that asks a worker to finish the station it is writing
// and then stop (one waiting, reading or waiting for a row stops at once).
inline constexpr const char* kFinishLine = "finish";

// Where the rows of a run's plan come from: a plan file the operator made,
// or the channels counted up from the page's 频道从. The page words them
// differently: a plan has rows left, channels are simply used up.
enum class ERunRows { kPlanFile, kChannels };

class ProductionRun
{
public:
    // `ports`: the ports of the run; `plan`: their overrides; `runNumber`:
    // the run's number in the window's session, carried by its rows;
    // `rows`: what the plan's rows are (ignored when it has none).
    ProductionRun(std::vector<std::string> ports, profile::CPlanAllocator plan, int runNumber = 1,
                  ERunRows rows = ERunRows::kPlanFile);

    // A worker on `port` was (re)started.
    void WorkerStarted(const std::string& port);
    // One line of `port`'s stdout (without its line end).
    SReaction OnLine(const std::string& port, std::string_view line);
    // `port`'s worker ended; `stopping`: the page asked it to. Returns the
    // red row of a station it left unfinished, if any; Restart() says
    // whether the page should start the worker again.
    SReaction OnWorkerEnded(const std::string& port, bool stopping, const std::string& time);
    bool ShouldRestart(const std::string& port) const;
    // 停止 with "finish the stations being written": every running worker
    // is sent kFinishLine and given no further row.
    SReaction FinishThenStop();
    // The worker program could not be started at all: the port ends, saying
    // `why`; nothing is restarted.
    void WorkerCouldNotStart(const std::string& port, const std::string& why);

    const std::vector<SResultRow>& Rows() const { return m_rows; }
    const SPortRun& Port(const std::string& port) const;
    const profile::CPlanAllocator& Plan() const { return m_plan; }
    int RunNumber() const { return m_runNumber; }
    // The highest channel that went into a station of this run: green, or
    // red after its write-down began.
    std::optional<int> HighestChannelGiven() const;
    // The one line the page shows under the results.
    std::string Summary() const;

private:
    SPortRun& port(const std::string& name);
    size_t addRow(const std::string& portName, SPortRun& run, bool ok, bool written,
                  std::optional<int> channel, const std::string& failure, const std::string& time);
    void answerPlan(const std::string& portName, SReaction* reaction);
    void answerWaitingPorts(SReaction* reaction);

    std::vector<std::string> m_portNames;
    std::map<std::string, SPortRun> m_ports;
    profile::CPlanAllocator m_plan;
    std::vector<SResultRow> m_rows;
    int m_runNumber = 1;
    // "计划已用完" or "频道已用完", by where the rows came from.
    std::string UsedUpWords() const;
    ERunRows m_rowSource = ERunRows::kPlanFile;
};

} // namespace qlx::pages
