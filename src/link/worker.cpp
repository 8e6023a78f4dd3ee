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

std::mutex g_countMutex;
std::condition_variable g_countCv;
int g_running = 0; // guarded by g_countMutex

void WorkerEnded()
{
    std::lock_guard<std::mutex> lock(g_countMutex);
    --g_running;
    if (g_running == 0)
        g_countCv.notify_all();
}

// The thread owns its order from here and releases it when the function has
// returned.
void WorkerTrampoline(SWorkerCall* order)
{
    std::unique_ptr<SWorkerCall> call(order);
    if (call->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(call->delayMs));
    if (call->func != nullptr) {
        try {
            call->func(call->arg);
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

bool StartWorker(int (*func)(void* arg), void* arg, int delayMs)
{
    std::unique_ptr<SWorkerCall> call(new (std::nothrow) SWorkerCall);
    if (!call)
        return false;
    call->delayMs = delayMs;
    call->func = func;
    call->arg = arg;
    {
        std::lock_guard<std::mutex> lock(g_countMutex);
        ++g_running;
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
    std::lock_guard<std::mutex> lock(g_countMutex);
    return g_running;
}

bool WorkersWaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(g_countMutex);
    return g_countCv.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [] { return g_running == 0; });
}

} // namespace qlx
