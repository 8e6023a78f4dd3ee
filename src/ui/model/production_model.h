// The production run (tab "批量配置") without Qt: one profile onto station
// after station on several ports, one qlxbs-cli worker per port. The model
// parses the workers' event lines, shares the channels (or the rows of a
// plan) out across all ports, keeps each port's state and the results table,
// and writes the table as CSV. The Qt page starts the processes and maps the
// model onto widgets; tests drive the model by tables.
//
// The rule it guards: a station that did not end green is never counted as
// done. Its channel (or plan row) goes back to be given to the next station,
// and a worker that ended without saying how the station ended leaves a red
// row saying the station may be partly written.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::ui
{

// ---- Per-station overrides -------------------------------------------------

// One station's override: an empty member keeps the profile's value.
struct SPlanRow {
    std::optional<int> channel;
    std::optional<int> password;
    int line = 0; // line of the plan file (0: made from "channel from N")
};

// "5,7,20-25": every number 2..90. Returns "" and fills `out`, or a message
// naming the part at fault.
std::string ParseChannelSkip(std::string_view text, std::set<int>* out);

// A plan file's text: rows CHANNEL[,PASSWORD]; an optional first row
// "channel,password" (any case) is a header; blank lines are skipped; either
// field may be empty. Returns "" and fills `out`, or a message naming the
// line. A UTF-8 byte-order mark and CR line ends (Excel) are accepted.
std::string ParsePlanCsv(std::string_view text, std::vector<SPlanRow>* out);

// The channels N, N+1, ... 90 without those in `skip`, as plan rows.
std::vector<SPlanRow> ChannelRows(int from, const std::set<int>& skip);

// The first channel from `from` up to 90 that is not in `skip`; nullopt when
// none is left.
std::optional<int> NextChannel(int from, const std::set<int>& skip);

// The line a worker reads for one station ("5,888888", "5", ",888888", "").
std::string PlanLine(const SPlanRow& row);

// Shares rows out across ports. A port that wants a row gets the first free
// one and holds it while its station is served; a station that ended green
// uses it up, any other end gives it back, to be given first to whichever
// station asks next. With no rows at all (no overrides) every station gets
// an empty line and nothing is ever used up.
class PlanAllocator
{
public:
    PlanAllocator() = default; // no overrides
    explicit PlanAllocator(std::vector<SPlanRow> rows);

    bool HasRows() const { return m_withRows; }
    // The row for `port`'s next station; nullopt when none is free now (see
    // UsedUp to tell "wait for a row to come back" from "nothing left").
    // A port asking again gets the row it already holds.
    std::optional<SPlanRow> Take(const std::string& port);
    // The station on `port` ended; `green` uses its row up.
    void Finish(const std::string& port, bool green);
    // The row `port` holds, if any.
    std::optional<SPlanRow> Held(const std::string& port) const;
    // The row the next station that asks gets, if one is free.
    std::optional<SPlanRow> NextFree() const;
    // Every channel the rows still free or held may give.
    std::set<int> Channels() const;
    // No row is free and none is held: no station can get a row any more.
    bool UsedUp() const;
    int RowsLeft() const; // free and held
    int RowsUsed() const { return m_used; }

private:
    bool m_withRows = false;
    std::vector<SPlanRow> m_free; // in plan order
    std::map<std::string, SPlanRow> m_held;
    int m_used = 0;
};

// ---- Worker events ---------------------------------------------------------

enum class EWorkerEvent {
    kOpen,
    kStation,
    kLogin,
    kStep,
    kRead,
    kPlanWanted,
    kWritten,
    kVerify,
    kResult,
    kWaiting,
    kPortLost,
    kError,
    kEnd,
    kUnknown, // an event this page does not know: ignored
    kNotJson, // not a JSON object with an "event": a worker problem, shown
};

struct SSettingChange {
    std::string setting; // member name
    long long before = 0;
    long long after = 0;
};

struct SVerifyDifference {
    std::string setting;
    long long written = 0;
    long long read = 0;
};

// One event line, parsed. Keys that are missing or of another type keep the
// defaults below; unknown keys are ignored.
struct SWorkerEvent {
    EWorkerEvent kind = EWorkerEvent::kUnknown;
    std::string name; // the "event" as written
    std::string time; // "HH:MM:SS"
    int station = 0;
    std::string port;     // open
    std::string family;   // station
    int version = 0;      // station
    std::string dialogue; // step: read, write, verify
    int step = 0;
    int steps = 0;
    std::string setting;                        // step
    std::vector<SSettingChange> changes;        // written, result
    bool hasChanges = false;                    // "changes" was given (result: since it exists)
    bool ok = false;                            // verify, result
    std::vector<SVerifyDifference> differences; // verify
    std::optional<int> channel;                 // result
    std::string cause;                          // result, error
    std::string message;                        // result, port-lost, error
    bool partlyWritten = false;                 // result
    std::string reason;                         // end
    int served = 0;                             // end
    int failed = 0;                             // end
    std::string raw;                            // the line itself (kNotJson: what to show)
};

// Never throws, whatever the bytes.
SWorkerEvent ParseWorkerEvent(std::string_view line);

// ---- Ports and results -----------------------------------------------------

// One station served, as the results table shows it.
struct SResultRow {
    int run = 1;      // which run of this window's session it belongs to (批次)
    std::string time; // HH:MM:SS
    std::string port;
    std::string family; // "QLX-BS"; "" when no banner was seen
    int version = 0;    // 0: unknown
    std::optional<int> channel;
    // "频道 12→5, 通信密码 123456→888888": what the station took, also when it
    // ended red part-way through the write-down; "" when nothing was sent.
    std::string changes;
    std::string verify; // "通过", "不一致 1 项：…", "未校验"
    bool ok = false;
    std::string failure; // why it is red; "" when green
};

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
    bool planPending = false; // asked for a row that is not free yet
    bool inputClosed = false; // told to stop (stdin closed)
    bool finishing = false;   // told to finish the station being written, then stop
    // The station being served.
    bool inStation = false;
    bool writeBegun = false;
    std::string family;
    int version = 0;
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

class ProductionRun
{
public:
    // `ports`: the ports of the run; `plan`: their overrides; `runNumber`:
    // the run's number in the window's session, carried by its rows.
    ProductionRun(std::vector<std::string> ports, PlanAllocator plan, int runNumber = 1);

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
    const std::vector<std::string>& Ports() const { return m_portNames; }
    const PlanAllocator& Plan() const { return m_plan; }
    int RunNumber() const { return m_runNumber; }
    // The highest channel a station of this run ended green with.
    std::optional<int> HighestGreenChannel() const;
    // The one line the page shows under the results.
    std::string Summary() const;

private:
    SPortRun& port(const std::string& name);
    size_t addRow(const std::string& portName, SPortRun& run, bool ok, std::optional<int> channel,
                  const std::string& failure, const std::string& time);
    void answerPlan(const std::string& portName, SReaction* reaction);
    void answerWaitingPorts(SReaction* reaction);

    std::vector<std::string> m_portNames;
    std::map<std::string, SPortRun> m_ports;
    PlanAllocator m_plan;
    std::vector<SResultRow> m_rows;
    int m_runNumber = 1;
};

// "频道 12→5, 通信密码 123456→888888" with the page's setting names.
std::string ChangesWords(const std::vector<SSettingChange>& changes);
// "通过" or "不一致 2 项：场景声等级 写入 2，读回 1; …".
std::string VerifyWords(bool ok, const std::vector<SVerifyDifference>& differences);

// The results table as CSV: UTF-8 with a byte-order mark (so that Excel on a
// Chinese Windows reads it as UTF-8), CR LF line ends, a header row, fields
// quoted where they hold a comma, a quote or a line end.
std::string ResultsCsv(const std::vector<SResultRow>& rows);

// The line the day's log gets for a station:
//   批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功；修改：频道 12→21；校验：通过
// The next 开始 finds the channels given today in these lines again.
std::string ResultLogLine(const SResultRow& row);
// The channels of the green stations in a log file's text (lines written by
// ResultLogLine), so that a run does not hand out a channel given earlier
// the same day without asking.
std::set<int> ChannelsGivenInLog(std::string_view logText);
// "5,7,20-25": channels in the skip list's own form.
std::string ChannelListText(const std::set<int>& channels);

// The words for a failure of a worker that ended without saying how its
// station ended; `stopping`: it was killed after it did not stop in time.
std::string CrashWords(bool writeBegun, bool stopping = false);

} // namespace qlx::ui
