// The station's line in the simulated world: the real connection
// (protocol/connection.h) fed by a virtual clock, and a model of the serial
// channel around it (the receive text with its takes, the paced send, the
// port's open, close and loss) that keeps the serial channel's rules. The
// dialogues run on it unchanged, as they run on a station link.
//
// What the model keeps of the channel: a take returns once a chunk arrives
// while it waits, or after the take's wait with what is there; a line takes
// its bytes' pauses to go out, and the station executes it once its line
// feed is in; the login line is sent by the receive side, which stores
// nothing meanwhile, and waits for a dialogue line already on the wire; a
// chunk the station sends is one burst. The channel's own cycles and time-outs
// are tested on real pseudo-terminals elsewhere.
#pragma once

#include "protocol/connection.h"
#include "protocol/station_io.h"
#include "sim_world.h"

#include <deque>
#include <functional>
#include <set>
#include <string>

namespace qlx::simtest
{

// Which dialogue sent a line, for the station's record of what it executed.
struct SLineTag {
    int kind = -1;           // EDialogue; -1: the login
    uint32_t connection = 0; // the dialogue's connection
    int actorId = 0;         // the dialogue's run
};

// The far end: the station, as the line sees it.
class ILineStation
{
public:
    virtual ~ILineStation() = default;
    virtual void PortOpened() = 0;
    virtual void PortClosed() = 0;
    // A whole line (its line feed included) arrived.
    virtual void LineArrived(const std::string& line, const SLineTag& tag) = 0;
};

class CVirtualLine : public IStationIo
{
public:
    CVirtualLine(CSimWorld& world, SLinkTimings timings);
    ~CVirtualLine() override;

    void SetStation(ILineStation* station) { m_station = station; }
    // Where notifications go (the windows' sink), on the world's loop.
    void SetSink(std::function<void(SNotification)> sink) { m_sink = std::move(sink); }
    // The dialogue run of an actor, for the station's record; set by whoever
    // spawns the actor.
    void TagActor(CActor* actor, int actorId) { m_actorIds[actor] = actorId; }

    // The owner (the world's loop): the port.
    bool Open();
    void Close();
    // The station's end: bytes it sent (one burst) from `startup`, and the
    // port going away (the adapter pulled out, the station hanging up).
    void Deliver(const std::string& bytes, int startup);
    void HangUp(const std::string& why);
    void RequestStop(bool on);

    // The startups whose text the take of `actorId`'s dialogue has taken so far.
    const std::set<int>& TakenFrom(int actorId) { return m_takenFrom[actorId]; }
    // A new dialogue of `actorId` begins: what its earlier takes took is done.
    void ForgetTaken(int actorId) { m_takenFrom.erase(actorId); }

    // IStationIo
    SLinkState State() const override { return m_connection.State(); }
    bool LineOpen() const override { return m_open; }
    unsigned Losses() const override { return m_connection.Losses(); }
    SLinkTimings Timings() const override { return m_timings; }
    bool StopRequested() const override { return m_stop; }
    void BeginDialogue() override;
    void EndDialogue() override;
    ESendResult Send(const char* line, uint32_t connection) override;
    int Take(char* dest, int capacity, const SAnswerTest& complete) override;
    bool AwaitBanner(uint32_t banners, int ms) override;
    void Pause(int ms) override;
    void Post(SNotification note) override;

    bool DialogueBusy() const { return m_dialogueBusy; }
    // The dialogue run of the actor calling (0 on the world's loop).
    int CurrentActorId() const { return ActorId(); }

private:
    struct SPendingSend {
        std::string line;
        SLineTag tag;
        Waiter waiter;                  // the dialogue sending it; null for the login
        std::function<void()> whenSent; // the receive side's, after its login
    };

    void CarryOut(const SConnectionEffects& effects, std::function<void()> then);
    void StartNextSend();
    void ProcessChunks();
    void EndCycleAt(SimTime at);
    // A waiting take's answer is in the received text and the cycle so far:
    // the cycle ends once the line has settled.
    bool AnswerIn() const;
    void WakeTakes(int why);
    int ActorId() const;

    CSimWorld& m_world;
    SLinkTimings m_timings;
    CConnection m_connection;
    ILineStation* m_station = nullptr;
    std::function<void(SNotification)> m_sink;
    bool m_open = false;
    bool m_lost = false;
    bool m_stop = false;

    // The receive text and whose startups it holds.
    std::string m_received;
    std::set<int> m_receivedFrom;
    std::map<int, std::set<int>> m_takenFrom;
    struct STakeWait {
        Waiter waiter;
        const SAnswerTest* complete; // the take's own, alive while it waits
        int capacity;
    };
    std::vector<STakeWait> m_takes;
    std::vector<Waiter> m_bannerWaits;
    // The read cycle in progress: bytes since it began, whose start-ups,
    // when it ends at the latest and when its gap runs out.
    std::string m_cycleBytes;
    std::set<int> m_cycleFrom;
    SimTime m_cycleEnd = 0;
    SimTime m_gapEnd = 0;
    uint64_t m_cycleToken = 0;
    // Chunks not yet handled: the receive side is sending the login.
    std::deque<std::pair<std::string, std::set<int>>> m_chunks;
    bool m_receiveBusy = false;

    // The wire: one line at a time, in the order asked for.
    std::deque<SPendingSend> m_sends;
    bool m_wireBusy = false;
    uint64_t m_wireEpoch = 0; // a close cuts the line on the wire

    bool m_dialogueBusy = false;
    std::deque<Waiter> m_dialogueQueue;
    std::map<CActor*, int> m_actorIds;
};

} // namespace qlx::simtest
