// The production run's worker pool, the same for both windows and without
// any toolkit: one worker process per port of the run (qlxbs-cli write),
// started one per turn of the page's event loop, their event lines handed to
// the page model and its commands to their stdin, a restart after a crash,
// and stopping them (closing stdin or "finish", then killing what has not
// stopped in time). Each front end hands it a backend that makes processes
// (QProcess, CreateProcessW, or an in-process one for tests) and runs a
// function later on the page's thread; everything else is decided here.
#pragma once

#include "pages/production_page_model.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qlx::pages
{

// One worker process. Its lines and its end come back to the pool through
// CProductionWorkers::OnLine / OnEnded, on the page's thread, with the
// serial it was made with.
class IWorkerProcess
{
public:
    virtual ~IWorkerProcess() = default;
    // Starts the process; when it cannot be started, its end is reported
    // (failedToStart) with the system's words in LastErrorText().
    virtual void Start() = 0;
    // The process runs (or its end has not yet been reported).
    virtual bool Running() const = 0;
    // One line to its stdin ("\n" is added).
    virtual void SendLine(const std::string& line) = 0;
    // End of file on stdin: the worker stops at its next step boundary.
    virtual void CloseInput() = 0;
    virtual bool InputClosed() const = 0;
    // The last resort, after a bounded wait.
    virtual void Kill() = 0;
    // Waits at most `timeoutMs` for the process to end (the window closing
    // only). True when it has ended; its last lines and its end may still be
    // on their way to the page (IProductionBackend::DeliverReports).
    virtual bool WaitForEnd(int timeoutMs) = 0;
    // The last lines it printed on stderr (why it would not start).
    virtual std::string LastErrorText() const = 0;
};

// What a worker is made of: the port it serves, the program and its
// arguments, and the serial that tells its reports from an earlier start's.
struct SWorkerLaunch {
    std::string port;
    std::string program;
    std::vector<std::string> arguments;
    unsigned serial = 0;
};

class IProductionBackend
{
public:
    virtual ~IProductionBackend() = default;
    virtual std::unique_ptr<IWorkerProcess> MakeWorker(const SWorkerLaunch& launch) = 0;
    // Calls `then` on the page's thread after `delayMs` (0: on the next turn
    // of its event loop). The pool may let a call go unheeded: it checks
    // whether what it waited for is still wanted.
    virtual void Later(int delayMs, std::function<void()> then) = 0;
    // Something the page shows changed: `reaction` (a finished row, the
    // summary) when there is one, and the ports' status and the controls.
    virtual void Changed(const SProductionReaction* reaction) = 0;
    // Every worker has ended and the model has closed the run.
    virtual void RunFinished() = 0;
    // Hands the pool, now, every line and end the workers reported and the
    // page has not yet taken in (the window closing: the rows of the
    // stations stopped must be there before it goes).
    virtual void DeliverReports() = 0;
};

class CProductionWorkers
{
public:
    // Wait after 立即停止 before the workers still running are killed.
    static constexpr int kStopWaitMs = 15000;
    // Wait for a killed worker's end when the window closes.
    static constexpr int kKilledWaitMs = 2000;

    // `restartPauseMs`: the pause before a crashed worker is started again.
    CProductionWorkers(ProductionPageModel& model, IProductionBackend& backend,
                       int restartPauseMs = 1000);
    ~CProductionWorkers();
    CProductionWorkers(const CProductionWorkers&) = delete;
    CProductionWorkers& operator=(const CProductionWorkers&) = delete;

    // Starts the run 开始 checked (the model's StartRun), with `program` and
    // `arguments` (before the model's own) for each port's worker, the log
    // folder handed to them. False (nothing starts) while a run is on.
    bool Start(SStartPlan plan, const std::string& program, const std::vector<std::string>& options,
               const std::string& logFolder);
    // 完成后停止: each worker ends after the station it serves.
    void FinishThenStop();
    // 立即停止: stdin closed now, killed after kStopWaitMs.
    void StopNow();
    // The window closes: stop, wait at most `timeoutMs`, kill what is left.
    void StopAndWait(int timeoutMs);

    // A worker's report, on the page's thread.
    void OnLine(const std::string& port, unsigned serial, std::string_view line);
    void OnEnded(const std::string& port, unsigned serial, int exitCode, bool failedToStart);

    // A worker runs, or one is still to be started or restarted.
    bool Running() const;
    // A running worker serves the device `path` names.
    bool HoldsPort(const std::string& path) const;
    // The ports whose workers run, by device path.
    std::vector<std::string> ServedPaths() const;
    // The last error words of the worker of the port the run calls `port`
    // ("" for none): the ports' status column shows them.
    std::string WorkerError(const std::string& port) const;
    // The running worker serving the port opened by `path` (none: null).
    const IWorkerProcess* WorkerServing(const std::string& path) const;

private:
    void StartNextQueued();
    void StartWorker(const std::string& port);
    void RestartLater(const std::string& port);
    // The backend's Later, for a call on this pool.
    void Later(int delayMs, std::function<void()> then);
    void Apply(const SProductionReaction& reaction);
    void AskToStop();
    void KillRemaining();
    void FinishIfDone();

    ProductionPageModel& m_model;
    IProductionBackend& m_backend;
    int m_restartPauseMs;
    std::string m_program;
    std::vector<std::string> m_options;
    std::string m_logFolder;
    std::map<std::string, std::unique_ptr<IWorkerProcess>> m_workers; // by port name
    std::map<std::string, unsigned> m_serials;
    std::map<std::string, std::string> m_paths; // port name -> device path
    std::deque<std::string> m_startQueue;
    std::set<std::string> m_restarts; // ports waiting for their restart
    unsigned m_nextSerial = 1;
    // Which run a later call belongs to: a call of an ended run is let go.
    unsigned m_runGeneration = 0;
    bool m_runOn = false;
    // Lives as long as the pool: a call the backend makes later is let go
    // once it has expired.
    std::shared_ptr<const char> m_alive = std::make_shared<const char>();
};

} // namespace qlx::pages
