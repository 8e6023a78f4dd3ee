// A simulated world for the station's connection: one virtual clock, one
// queue of events in time order, one seeded random source, and actors (the
// dialogue workers, the production worker) that run on threads of their own
// but one at a time, handing the turn back whenever they wait.
//
// Why threads at all: the dialogues are written as the blocking code that
// runs on the real workers (a line sent, a take waited for). Running that
// very code is the point of the simulation, and rewriting it as callbacks
// would test a copy. Each actor gets a thread, but a turn token passes
// between the world's loop and exactly one actor at a time: an actor runs
// until it waits (IStationIo calls), the loop runs until it resumes one. The
// order of everything is then decided by the event queue alone, and a seed
// replays the same run event for event.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qlx::simtest
{

using SimTime = int64_t; // milliseconds since the world began

class CSimWorld;

// A thread that runs only when the world hands it the turn.
class CActor
{
public:
    CActor(CSimWorld& world, std::string name, std::function<void()> body);
    ~CActor();
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;

    const std::string& Name() const { return m_name; }
    bool Finished() const { return m_finished; }
    SimTime StartedAt() const { return m_startedAt; }

    // World loop: runs the actor until it waits or ends.
    void Resume();
    // Actor's own thread: hands the turn back until the world resumes it.
    void Yield();

private:
    void Run();

    CSimWorld& m_world;
    std::string m_name;
    std::function<void()> m_body;
    SimTime m_startedAt = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_actorsTurn = false;
    bool m_finished = false;
    std::thread m_thread;
};

// One wait of an actor: woken once, by the first of its causes (a chunk, a
// deadline, the line closing); later wake-ups of the same wait do nothing.
struct SWaiter {
    CActor* actor = nullptr;
    bool pending = true;
    int why = 0; // what woke it; 0: its deadline
};
using Waiter = std::shared_ptr<SWaiter>;

class CSimWorld
{
public:
    explicit CSimWorld(uint64_t seed);
    ~CSimWorld();
    CSimWorld(const CSimWorld&) = delete;
    CSimWorld& operator=(const CSimWorld&) = delete;

    SimTime Now() const { return m_now; }
    uint64_t Seed() const { return m_seed; }

    // Random choices, all from the one seeded source.
    int Uniform(int lo, int hi); // lo..hi inclusive
    bool Chance(double p);
    template <typename T> const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(Uniform(0, static_cast<int>(items.size()) - 1))];
    }

    // Runs `event` at `at` (not before now); events at the same time run in
    // the order they were scheduled.
    void At(SimTime at, std::function<void()> event);
    void After(SimTime delay, std::function<void()> event) { At(m_now + delay, std::move(event)); }

    // Runs events until none is due before `until` or `stop` says so.
    // Returns false when the queue ran dry before `until`.
    bool RunUntil(SimTime until, const std::function<bool()>& stop = {});
    bool Idle() const { return m_events.empty(); }

    // Starts `body` as an actor: it first runs as an event at now.
    CActor* Spawn(const std::string& name, std::function<void()> body);
    // The actor whose thread calls this; nullptr on the world's loop.
    static CActor* Current();
    // From an actor: waits until `at` (virtual).
    void SleepUntil(SimTime at);
    // From an actor: a new wait, woken by Wake or at `deadline` (why 0).
    Waiter NewWaiter();
    int Wait(const Waiter& waiter, SimTime deadline);
    // Wakes `waiter` with `why` as an event at now (any thread holding the
    // turn may call it).
    void Wake(const Waiter& waiter, int why);
    // The actors not yet finished.
    std::vector<CActor*> Alive() const;
    // An actor's body threw: the message, for the run's failure.
    void ActorFailed(const std::string& what) { m_actorFailures.push_back(what); }
    const std::vector<std::string>& ActorFailures() const { return m_actorFailures; }

    // The run's trace: the last lines, printed with a failure.
    void Trace(const std::string& line);
    std::string TraceText() const;

private:
    friend class CActor;
    void Reap();

    uint64_t m_seed;
    std::mt19937_64 m_random;
    SimTime m_now = 0;
    uint64_t m_sequence = 0;
    std::multimap<std::pair<SimTime, uint64_t>, std::function<void()>> m_events;
    std::vector<std::unique_ptr<CActor>> m_actors;
    std::vector<std::string> m_actorFailures;
    std::vector<std::string> m_trace;
    size_t m_traceNext = 0;
};

} // namespace qlx::simtest
