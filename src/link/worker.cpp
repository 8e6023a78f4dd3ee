// One-shot detached worker threads. Nobody joins a worker; the count of the
// running ones lets the window wait for them after it has closed the link,
// before the pages they report to go away.
#include "link/worker.h"

#include "diag/log.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace qlx
{

namespace
{

// The order handed to a worker.
struct SWorkerCall {
    int delayMs = 0;            // sleep before running; 0 = none
    std::function<void()> work; // what to run; empty = nothing
};

// One count per process: a window waits for all of its workers before its
// pages go, whatever link each of them talks to, and nobody joins a worker.
struct SWorkerCount {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0; // guarded by mutex
};
SWorkerCount g_workers;

void WorkerEnded()
{
    std::lock_guard<std::mutex> lock(g_workers.mutex);
    --g_workers.running;
    if (g_workers.running == 0)
        g_workers.idle.notify_all();
}

// The thread owns its order from here and releases it when the work has
// returned.
void WorkerTrampoline(SWorkerCall* order)
{
    std::unique_ptr<SWorkerCall> call(order);
    if (call->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(call->delayMs));
    if (call->work) {
        try {
            call->work();
        } catch (const std::exception& e) {
            // A dialogue that throws must not take the tool down with it, nor
            // leave the window waiting for a worker that is gone.
            LogPrint(kLogError, "Worker ended by an exception: %s", e.what());
        }
    }
    call.reset();
    WorkerEnded();
}

} // namespace

bool StartWorker(std::function<void()> work, int delayMs)
{
    std::unique_ptr<SWorkerCall> call(new (std::nothrow) SWorkerCall);
    if (!call)
        return false;
    call->delayMs = delayMs;
    call->work = std::move(work);
    {
        std::lock_guard<std::mutex> lock(g_workers.mutex);
        ++g_workers.running;
    }
    try {
        std::thread worker(WorkerTrampoline, call.get());
        call.release(); // the thread owns it now
        worker.detach();
    } catch (const std::system_error&) {
        WorkerEnded();
        return false;
    }
    return true;
}

int WorkersRunning()
{
    std::lock_guard<std::mutex> lock(g_workers.mutex);
    return g_workers.running;
}

bool WorkersWaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_workers.mutex);
    return g_workers.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                   [] { return g_workers.running == 0; });
}

} // namespace qlx
