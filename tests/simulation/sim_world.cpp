/*
 * Runs the simulation's clock, its event queue and the hand-over between the loop and the actor
 * threads. RunUntil() takes the earliest event, moves the clock to its time and runs it; an event
 * that resumes an actor blocks the loop until that actor waits or ends. Waits and wake-ups are
 * queued events too, so the world's state needs no lock: whoever touches it holds the turn.
 */
#include "sim_world.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace qlx::simtest
{
namespace
{

thread_local CActor* g_current = nullptr;

// The trace keeps this many lines: enough to see how a failure came about.
constexpr size_t kTraceLines = 400;

} // namespace

CActor::CActor(CSimWorld& world, std::string name, std::function<void()> body)
    : m_world(world), m_name(std::move(name)), m_body(std::move(body)), m_startedAt(world.Now())
{
    // The thread may start at once, so m_thread is declared after the mutex, condition and flags
    // it uses.
    m_thread = std::thread([this] { Run(); });
}

CActor::~CActor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CActor::Run()
{
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_actorsTurn; });
    }
    g_current = this;
    try {
        m_body();
    } catch (const std::exception& e) {
        // An exception leaving a thread's function would end the whole process, so it is recorded
        // as a failure instead.
        m_world.ActorFailed(m_name + " threw: " + e.what());
    } catch (...) {
        m_world.ActorFailed(m_name + " threw");
    }
    std::unique_lock lock(m_mutex);
    m_finished = true;
    m_actorsTurn = false;
    m_cv.notify_all();
}

void CActor::Resume()
{
    std::unique_lock lock(m_mutex);
    // Nobody is left to hand the turn back, so the wait below would never end.
    if (m_finished)
        return;
    m_actorsTurn = true;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return !m_actorsTurn; });
}

void CActor::Yield()
{
    std::unique_lock lock(m_mutex);
    m_actorsTurn = false;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_actorsTurn; });
}

CSimWorld::CSimWorld(uint64_t seed) : m_seed(seed), m_random(seed), m_trace(kTraceLines) {}

CSimWorld::~CSimWorld()
{
    // An actor still waiting is resumed until it ends; the objects it uses
    // (the line, the station) must outlive this, so the run ends every actor
    // itself before it tears the world down. Here only the threads go.
    for (auto& actor : m_actors) {
        // An actor resumed here with its wait still pending sees why 0, as at a deadline, though
        // the clock stands still.
        while (!actor->Finished())
            actor->Resume();
    }
}

int CSimWorld::Uniform(int lo, int hi)
{
    std::uniform_int_distribution<int> pick(lo, hi);
    return pick(m_random);
}

bool CSimWorld::Chance(double p)
{
    std::uniform_real_distribution<double> pick(0.0, 1.0);
    return pick(m_random) < p;
}

void CSimWorld::At(SimTime at, std::function<void()> event)
{
    // The sequence number breaks ties: at 100 ms, a call for 50 and then one for 100 get keys
    // (100, 7) and (100, 8) and run in that order.
    m_events.emplace(std::make_pair(std::max(at, m_now), m_sequence++), std::move(event));
}

bool CSimWorld::RunUntil(SimTime until, const std::function<bool()>& stop)
{
    while (!m_events.empty()) {
        if (stop && stop())
            return true;
        auto first = m_events.begin();
        // An event due exactly at `until` still runs; with `until` 100, one at 101 stays queued
        // and the clock stops at 100.
        if (first->first.first > until) {
            m_now = until;
            return true;
        }
        m_now = first->first.first;
        std::function<void()> event = std::move(first->second);
        m_events.erase(first);
        event();
        // Finished actors are destroyed here, so a pointer from Spawn() must not be used after its
        // actor ends.
        Reap();
    }
    return false;
}

CActor* CSimWorld::Spawn(const std::string& name, std::function<void()> body)
{
    m_actors.push_back(std::make_unique<CActor>(*this, name, std::move(body)));
    CActor* actor = m_actors.back().get();
    At(m_now, [actor] { actor->Resume(); });
    return actor;
}

CActor* CSimWorld::Current()
{
    return g_current;
}

void CSimWorld::SleepUntil(SimTime at)
{
    Wait(NewWaiter(), at);
}

Waiter CSimWorld::NewWaiter()
{
    auto waiter = std::make_shared<SWaiter>();
    waiter->actor = Current();
    return waiter;
}

int CSimWorld::Wait(const Waiter& waiter, SimTime deadline)
{
    // Deadline and Wake() share the waiter. With a deadline of 500 and a wake with 2 at 120,
    // Wait() returns 2, and the event at 500 finds pending false and leaves the actor alone.
    At(deadline, [waiter] {
        if (!waiter->pending)
            return;
        waiter->pending = false;
        waiter->why = 0;
        waiter->actor->Resume();
    });
    waiter->actor->Yield();
    return waiter->why;
}

void CSimWorld::Wake(const Waiter& waiter, int why)
{
    // Queued rather than resumed directly, because the caller may itself be an actor holding the
    // turn.
    At(m_now, [waiter, why] {
        if (!waiter->pending)
            return;
        waiter->pending = false;
        waiter->why = why;
        waiter->actor->Resume();
    });
}

std::vector<CActor*> CSimWorld::Alive() const
{
    std::vector<CActor*> alive;
    for (const auto& actor : m_actors)
        if (!actor->Finished())
            alive.push_back(actor.get());
    return alive;
}

void CSimWorld::Reap()
{
    m_actors.erase(std::remove_if(m_actors.begin(), m_actors.end(),
                                  [](const std::unique_ptr<CActor>& a) { return a->Finished(); }),
                   m_actors.end());
}

void CSimWorld::Trace(const std::string& line)
{
    std::ostringstream text;
    text << m_now << " ms  " << line;
    m_trace[m_traceNext % kTraceLines] = text.str();
    ++m_traceNext;
}

std::string CSimWorld::TraceText() const
{
    std::string text;
    // After 450 lines, count is 400 and k runs from 50 to 449, so the oldest kept line comes
    // first.
    const size_t count = std::min(m_traceNext, kTraceLines);
    for (size_t k = m_traceNext - count; k < m_traceNext; ++k)
        text += "  " + m_trace[k % kTraceLines] + "\n";
    return text;
}

} // namespace qlx::simtest
