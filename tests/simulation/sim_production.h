// The production worker in the simulated world: every station that logs in
// on the line is served by the worker's own code (cli/station_run.h: its
// read-back, the write-down of the profile with the station's channel, the
// verify), on an actor, with the worker's own notification sink; the rows
// (channels counted up) are spent as the worker's run spends them. The run's
// waiting loop itself (signals, stdin, the real clock) is not part of it.
#pragma once

#include "cli/production_sink.h"
#include "cli/station_run.h"
#include "sim_world.h"
#include "virtual_line.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qlx::simtest
{

class CSimProduction
{
public:
    struct SHooks {
        // Every notification the line posts, with the serving actor's run.
        std::function<void(const SNotification&, int runId)> posted;
        // A read-back of run `runId` is about to fill `record`.
        std::function<void(int runId, const SBsSettings* record)> reading;
        std::function<void(int runId)> serving;
        // A station's outcome, as its result event says it.
        std::function<void(int runId, const cli::SOutcome& outcome)> served;
    };

    // `firstRun`: the number of this worker's first serving run (runs are
    // numbered across the whole simulation). `channelFrom`, `changes`: the
    // run's channels and the profile's settings.
    CSimProduction(CSimWorld& world, CVirtualLine& line, SHooks hooks, int firstRun,
                   int channelFrom, std::vector<profile::SAssignment> changes);
    ~CSimProduction();

    // A notification the line posts (the line's sink while the worker is the
    // program using it).
    void Post(const SNotification& note);
    void Start();      // opens the port
    void Stop();       // the run stops: the port closes
    bool Busy() const; // a station is being served
    int NextRun() const { return m_nextRun; }
    const cli::SWritePlan& Plan() const { return m_plan; }

private:
    class CDialogues;
    void Serve();

    CSimWorld& m_world;
    CVirtualLine& m_line;
    SHooks m_hooks;
    cli::SWriteOptions m_options;
    cli::SWritePlan m_plan;
    std::unique_ptr<cli::CEvents> m_events;
    std::unique_ptr<cli::CProductionSink> m_sink;
    std::unique_ptr<cli::CRows> m_rows;
    std::unique_ptr<CDialogues> m_dialogues;
    std::unique_ptr<cli::CStationRun> m_run;
    int m_nextRun;
    int m_station = 0;
    int m_serving = 0; // the run serving now; 0: none
    // Events the worker left in the world's queue do nothing once it is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loginWaiting = false; // a login came while a station was served
};

} // namespace qlx::simtest
