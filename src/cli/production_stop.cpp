// Stopping a production run and the rows it reads from stdin.
#include "cli/production_stop.h"

#include "diag/log.h"
#include "platform/platform.h"
#include "protocol/dialogue.h"
#include "protocol/station_link.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

namespace qlx::cli
{

namespace
{

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The run's station link, while its session lives: a stop reaches its
// dialogues too.
std::atomic<CStationLink*> g_stopLink{nullptr};
static_assert(std::atomic<CStationLink*>::is_always_lock_free, "read from a signal handler");

void OnStopSignal(int)
{
    RequestStop();
}

// "finish": stop, but let a station whose write-down has begun be completed.
// Whether one has begun and whether a finish was asked for are decided under
// one lock, so a finish can never fall between the check and the first set
// line: either the station is written whole or not at all.
struct SFinishState {
    std::mutex lock;
    bool requested = false;
    bool writing = false; // between the start of a write-down and the station's result
};

SFinishState& FinishState()
{
    static SFinishState* state = new SFinishState; // set from the stdin reader, see below
    return *state;
}

void RequestFinish()
{
    SFinishState& state = FinishState();
    std::lock_guard lock(state.lock);
    state.requested = true;
    // Waiting for a station, reading one back, waiting for its row: nothing
    // has been written there, so the stop may come at once.
    if (!state.writing)
        RequestStop();
}

// Lines read from stdin by a thread of their own: end of file is a stop
// request at any time (a window that went away stops its workers), not only
// while a row is wanted. The reader may still sit in a read when the process
// ends, so what it shares lives for the whole process.
struct SStdinLines {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> lines;
};

SStdinLines& StdinLines()
{
    static SStdinLines* lines = new SStdinLines; // never destroyed, see above
    return *lines;
}

// The stdin line that asks for a finish. It can never be a plan row (a row
// is numbers and commas), so a window can send it whenever it likes without
// a station taking it for its row.
constexpr const char* kFinishWord = "finish";

} // namespace

void RequestStop()
{
    g_stop.store(true);
    // A plain atomic store in the core: safe in a signal handler too.
    if (CStationLink* link = g_stopLink.load())
        DialogueRequestStop(*link);
}

CStopReaches::CStopReaches(CStationLink& link)
{
    g_stopLink.store(&link);
    // A stop asked for before the session began reaches it too.
    if (StopRequested())
        DialogueRequestStop(link);
}

CStopReaches::~CStopReaches()
{
    g_stopLink.store(nullptr);
}

bool StopRequested()
{
    return g_stop.load();
}

bool CWritingSpan::Begin()
{
    SFinishState& state = FinishState();
    std::lock_guard lock(state.lock);
    if (state.requested)
        return false;
    state.writing = true;
    m_held = true;
    return true;
}

CWritingSpan::~CWritingSpan()
{
    if (!m_held)
        return;
    SFinishState& state = FinishState();
    std::lock_guard lock(state.lock);
    state.writing = false;
    if (state.requested)
        RequestStop();
}

CStopSignals::CStopSignals()
{
    g_stop.store(false);
    m_oldInt = std::signal(SIGINT, OnStopSignal);
    m_oldTerm = std::signal(SIGTERM, OnStopSignal);
    UseStdoutForLines();
}

CStopSignals::~CStopSignals()
{
    std::signal(SIGINT, m_oldInt);
    std::signal(SIGTERM, m_oldTerm);
}

void StartStdinReader()
{
    std::thread([] {
        SStdinLines& shared = StdinLines();
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line == kFinishWord) {
                LogPrint(kLogInfo, "stdin asked to finish: stopping after the station being "
                                   "written, if any.");
                RequestFinish();
                shared.arrived.notify_all();
                continue;
            }
            std::lock_guard lock(shared.lock);
            shared.lines.push_back(line);
            shared.arrived.notify_all();
        }
        LogPrint(kLogInfo, "stdin ended: stopping.");
        RequestStop();
        shared.arrived.notify_all();
    }).detach();
}

// The next stdin line; nullopt when a stop came first.
std::optional<std::string> WaitStdinLine()
{
    SStdinLines& shared = StdinLines();
    std::unique_lock lock(shared.lock);
    for (;;) {
        if (StopRequested())
            return std::nullopt;
        if (!shared.lines.empty()) {
            std::string line = std::move(shared.lines.front());
            shared.lines.pop_front();
            return line;
        }
        shared.arrived.wait_for(lock, kPollInterval);
    }
}

} // namespace qlx::cli
