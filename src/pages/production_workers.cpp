#include "pages/production_workers.h"

#include "diag/log.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace qlx::pages
{
namespace
{

} // namespace

CProductionWorkers::CProductionWorkers(ProductionPageModel& model, IProductionBackend& backend,
                                       int restartPauseMs)
    : m_model(model), m_backend(backend), m_restartPauseMs(restartPauseMs)
{
}

CProductionWorkers::~CProductionWorkers() = default;

void CProductionWorkers::Later(int delayMs, std::function<void()> then)
{
    // The backend may call after the pool has gone (a window closing with a
    // timer pending): the token's expiry lets the call go.
    m_backend.Later(delayMs, [alive = std::weak_ptr<const char>(m_alive), then = std::move(then)] {
        if (!alive.expired())
            then();
    });
}

bool CProductionWorkers::Start(SStartPlan plan, const std::string& program,
                               const std::vector<std::string>& options,
                               const std::string& logFolder)
{
    if (Running())
        return false;
    m_program = program;
    m_options = options;
    m_logFolder = logFolder;
    // The workers of the run before have all ended (their ends were
    // handled): letting them go waits for nothing.
    m_workers.clear();
    m_serials.clear();
    m_paths.clear();
    m_restarts.clear();
    for (size_t k = 0; k < plan.names.size(); ++k)
        m_paths[plan.names[k]] = plan.paths[k];
    // One process start per turn of the event loop, each queued after the
    // last has run: starting eight at once would hold the window up for the
    // time of eight process starts.
    m_startQueue.assign(plan.names.begin(), plan.names.end());
    ++m_runGeneration;
    m_runOn = true;
    m_model.StartRun(std::move(plan));
    Later(0, [this] { StartNextQueued(); });
    m_backend.Changed(nullptr);
    return true;
}

void CProductionWorkers::StartNextQueued()
{
    if (m_startQueue.empty())
        return;
    const std::string port = m_startQueue.front();
    m_startQueue.pop_front();
    if (m_model.Run() && !m_model.Ending())
        StartWorker(port);
    if (!m_startQueue.empty())
        Later(0, [this] { StartNextQueued(); });
    m_backend.Changed(nullptr);
    FinishIfDone();
}

void CProductionWorkers::StartWorker(const std::string& port)
{
    SWorkerLaunch launch;
    launch.port = port;
    launch.program = m_program;
    launch.arguments = m_model.WorkerArguments(m_logFolder, m_options, m_paths.at(port));
    launch.serial = m_nextSerial++;
    // The port's worker before has ended (its end was handled).
    m_workers.erase(port);
    std::unique_ptr<IWorkerProcess> worker = m_backend.MakeWorker(launch);
    IWorkerProcess& started = *worker;
    m_workers[port] = std::move(worker);
    m_serials[port] = launch.serial;
    m_model.WorkerStarted(port);
    started.Start();
}

void CProductionWorkers::OnLine(const std::string& port, unsigned serial, std::string_view line)
{
    const auto known = m_serials.find(port);
    if (known == m_serials.end() || known->second != serial)
        return; // an earlier start's last words
    const SProductionReaction reaction = m_model.OnLine(port, line);
    Apply(reaction);
    m_backend.Changed(&reaction);
}

void CProductionWorkers::OnEnded(const std::string& port, unsigned serial, int exitCode,
                                 bool failedToStart)
{
    const auto known = m_serials.find(port);
    if (known == m_serials.end() || known->second != serial)
        return;
    // Its end is handled once: from here it counts as ended.
    m_serials.erase(known);
    if (!m_model.Run())
        return;
    const auto worker = m_workers.find(port);
    const bool found = worker != m_workers.end();
    const SProductionReaction reaction = m_model.OnWorkerEnded(
        port, exitCode, failedToStart, found && worker->second->InputClosed(),
        found ? worker->second->LastErrorText() : std::string(), TimeOfDayNow());
    Apply(reaction);
    if (reaction.restart)
        RestartLater(port);
    m_backend.Changed(&reaction);
    FinishIfDone();
}

void CProductionWorkers::RestartLater(const std::string& port)
{
    m_restarts.insert(port);
    const unsigned generation = m_runGeneration;
    Later(m_restartPauseMs, [this, generation, port] {
        if (generation != m_runGeneration || m_restarts.erase(port) == 0)
            return; // the run was ended while it waited
        if (m_model.MayStart(port))
            StartWorker(port);
        m_backend.Changed(nullptr);
        FinishIfDone();
    });
}

void CProductionWorkers::Apply(const SProductionReaction& reaction)
{
    for (const SWorkerCommand& command : reaction.commands) {
        const auto worker = m_workers.find(command.port);
        if (worker == m_workers.end())
            continue;
        if (command.kind == SWorkerCommand::kSendLine)
            worker->second->SendLine(command.line);
        else
            worker->second->CloseInput();
    }
}

void CProductionWorkers::FinishThenStop()
{
    if (!Running() || m_model.Ending())
        return;
    // No kill here: a station being written takes its write-down and verify
    // to the end (half a minute at the station's pace, each step bounded by
    // its own wait); 立即停止 is the way out of a longer wait.
    m_startQueue.clear();
    const SProductionReaction reaction = m_model.FinishThenStop();
    Apply(reaction);
    m_backend.Changed(&reaction);
    FinishIfDone();
}

void CProductionWorkers::AskToStop()
{
    // A closed stdin is the one stop request a worker gets on every platform;
    // it ends at a step boundary and reports the station it was serving.
    m_model.StopNow();
    m_startQueue.clear();
    m_restarts.clear();
    for (auto& [port, worker] : m_workers)
        worker->CloseInput();
}

void CProductionWorkers::StopNow()
{
    if (!Running())
        return;
    AskToStop();
    const unsigned generation = m_runGeneration;
    Later(kStopWaitMs, [this, generation] {
        if (generation == m_runGeneration)
            KillRemaining();
    });
    m_backend.Changed(nullptr);
    FinishIfDone();
}

void CProductionWorkers::KillRemaining()
{
    // Asked to stop and still running after the wait: only killing is left.
    // Each killed worker leaves a red row for its station.
    for (auto& [port, worker] : m_workers) {
        if (m_serials.count(port) != 0 && worker->Running()) {
            LogPrint(kLogWarning, "Production run: the worker of %s did not stop in time; killed.",
                     port.c_str());
            worker->Kill();
        }
    }
}

void CProductionWorkers::StopAndWait(int timeoutMs)
{
    if (!Running())
        return;
    AskToStop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto& [port, worker] : m_workers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_serials.count(port) != 0)
            worker->WaitForEnd(static_cast<int>(std::max<int64_t>(0, left.count())));
    }
    KillRemaining();
    for (auto& [port, worker] : m_workers)
        if (m_serials.count(port) != 0)
            worker->WaitForEnd(kKilledWaitMs);
    // What they said last, and their ends: the rows of the stations stopped.
    m_backend.DeliverReports();
    FinishIfDone();
}

bool CProductionWorkers::Running() const
{
    for (const auto& [port, serial] : m_serials)
        if (m_workers.count(port) != 0)
            return true;
    return !m_restarts.empty() || !m_startQueue.empty();
}

bool CProductionWorkers::HoldsPort(const std::string& path) const
{
    const std::string device = DevicePath(path);
    for (const auto& [port, serial] : m_serials)
        if (DevicePath(m_paths.at(port)) == device)
            return true;
    return false;
}

std::vector<std::string> CProductionWorkers::ServedPaths() const
{
    std::vector<std::string> paths;
    for (const auto& [port, serial] : m_serials)
        paths.push_back(m_paths.at(port));
    return paths;
}

std::string CProductionWorkers::WorkerError(const std::string& port) const
{
    const auto worker = m_workers.find(port);
    return worker != m_workers.end() ? worker->second->LastErrorText() : std::string();
}

const IWorkerProcess* CProductionWorkers::WorkerServing(const std::string& path) const
{
    for (const auto& [port, serial] : m_serials) {
        const auto worker = m_workers.find(port);
        if (m_paths.at(port) == path && worker != m_workers.end() && worker->second->Running())
            return worker->second.get();
    }
    return nullptr;
}

void CProductionWorkers::FinishIfDone()
{
    if (!m_runOn || Running())
        return;
    m_runOn = false;
    ++m_runGeneration; // the kill wait of this run is over
    if (m_model.RunEnded())
        m_backend.RunFinished();
}

} // namespace qlx::pages
