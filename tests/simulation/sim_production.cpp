/*
 * Serves stations that log in on the simulated line, one at a time, with the worker's own run
 * object. A login notification queues Serve() as an event, which spawns an actor for the blocking
 * dialogues. When they end, an event on the world's loop frees the worker and serves a login that
 * came meanwhile. m_serving is the gate between these steps.
 */
#include "sim_production.h"

#include "protocol/settings.h"

namespace qlx::simtest
{

// The worker's session, on the simulated line.
class CSimProduction::CDialogues : public cli::IStationDialogues
{
public:
    CDialogues(CSimProduction& owner) : m_owner(owner) {}
    SLinkState State() const override { return m_owner.m_line.State(); }
    bool ReadBack(SBsSettings* record) override
    {
        m_owner.m_sink->ResetTally();
        if (m_owner.m_hooks.reading)
            m_owner.m_hooks.reading(m_owner.m_serving, record);
        return GetAllSettings(m_owner.m_line, *record) == 0;
    }
    bool WriteDown(SBsSettings* record) override
    {
        // The tally restarts here because SetFailures() is read after the dialogue: a failure left
        // from an earlier one would fail this write-down too.
        m_owner.m_sink->ResetTally();
        return SetAllSettings(m_owner.m_line, *record) == 0 && m_owner.m_sink->SetFailures() == 0;
    }

private:
    CSimProduction& m_owner;
};

CSimProduction::CSimProduction(CSimWorld& world, CVirtualLine& line, SHooks hooks, int firstRun,
                               int channelFrom, std::vector<profile::SAssignment> changes)
    : m_world(world), m_line(line), m_hooks(std::move(hooks)), m_nextRun(firstRun)
{
    m_options.verify = true;
    m_options.repeat = true;
    m_plan.changes = std::move(changes);
    m_plan.channelFrom = channelFrom;
    m_events = std::make_unique<cli::CEvents>(false);
    m_sink = std::make_unique<cli::CProductionSink>(m_events.get());
    m_rows = std::make_unique<cli::CRows>(m_plan);
    m_dialogues = std::make_unique<CDialogues>(*this);
    // Built last, since it is handed the objects above; members are destroyed in reverse order, so
    // it also goes first.
    m_run = std::make_unique<cli::CStationRun>(*m_dialogues, *m_sink, *m_events, m_options, m_plan,
                                               *m_rows);
}

// Queued events share the flag's ownership and can read it after this object is gone. A serving
// actor uses the object without that check, so it must have ended by now.
CSimProduction::~CSimProduction()
{
    *m_alive = false;
}

void CSimProduction::Start()
{
    m_line.Open();
}

void CSimProduction::Stop()
{
    m_line.RequestStop(true);
    m_line.Close();
}

bool CSimProduction::Busy() const
{
    return m_serving != 0;
}

void CSimProduction::Post(const SNotification& note)
{
    // The worker's sink hears everything at once (no window's queue).
    if (m_hooks.posted)
        m_hooks.posted(note, m_line.CurrentActorId());
    m_sink->Post(note);
    if (note.code != WM_CFG_CONNECTED || m_rows->UsedUp())
        return;
    // A login is a station to serve; one that comes while a station is
    // served waits for that one's end (its dialogues fail on the restart).
    if (m_serving != 0) {
        m_loginWaiting = true;
        return;
    }
    m_world.At(m_world.Now(), [this, alive = m_alive] {
        if (*alive)
            Serve();
    });
}

void CSimProduction::Serve()
{
    // Two logins at the same moment can queue two calls; the second finds m_serving set and
    // returns.
    if (m_serving != 0 || !m_line.LineOpen())
        return;
    m_serving = m_nextRun++;
    m_loginWaiting = false;
    const int run = m_serving;
    const int station = ++m_station;
    if (m_hooks.serving)
        m_hooks.serving(run);
    CActor* actor =
        m_world.Spawn("production station " + std::to_string(station), [this, run, station] {
            const cli::SOutcome outcome = m_run->Serve(station);
            // As the worker's run does: a station whose channel went in spends
            // its row, green or red.
            if (profile::ChannelWentIn(outcome.result))
                m_rows->UseUp();
            if (m_hooks.served)
                m_hooks.served(run, outcome);
            // Runs once the actor has handed back the turn, so Busy() holds until its body is
            // over.
            m_world.At(m_world.Now(), [this, alive = m_alive] {
                if (!*alive)
                    return;
                m_serving = 0;
                if (m_loginWaiting)
                    Serve();
            });
        });
    // The actor first runs as a later event, so the tag is in place before its first line.
    m_line.TagActor(actor, run);
}

} // namespace qlx::simtest
