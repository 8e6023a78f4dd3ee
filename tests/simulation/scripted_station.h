// The station on the simulated line: a state machine fed with lines and
// time, answering as the simulated station does (sim/sim_replies.h), with
// the faults a station in the field has, chosen by the world's seed. It keeps
// the truth the run's checks compare the tool's words with: what each
// station holds and every set line it executed.
#pragma once

#include "sim/sim_station.h"
#include "virtual_line.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qlx::simtest
{

// One station a technician may plug in: its family, firmware and stored
// values, and how it misbehaves.
struct SStationUnit {
    int id = 0;
    int family = 2;
    std::string version = "2334";
    sim::SimValues values;
    bool ignoreSets = false;       // acknowledges every set, keeps its values
    std::set<int> ignoreSetParams; // the same for these parameters
    std::set<int> silentParams;    // never answers these
    std::set<int> lateParams;      // answers these after the take gave up
    std::set<int> splitParams;     // answers these in two bursts, far apart
    std::set<int> garbledParams;   // answers these with broken key words
    int replyDelayMs = 20;         // from a line's line feed to the answer
    bool noisyBoot = false;        // boot chatter with line noise
};

// A set line the station executed (logged in), with what it did.
struct SExecuted {
    SimTime at = 0;
    int unit = 0;
    int startup = 0;
    int param = 0;
    int value = 0;
    bool kept = false; // acknowledged, the old value kept
    SLineTag tag;
};

class CScriptedStation : public ILineStation
{
public:
    CScriptedStation(CSimWorld& world, CVirtualLine& line);

    // A station is plugged in (powered off until the port opens or it is
    // powered on): it replaces the one before.
    void PlugIn(const SStationUnit& unit);
    // Powers off and on at once (a power glitch, a restart): a new banner.
    void Restart();
    // The cable is pulled: the port goes away (the line's loss).
    void PullCable();

    // ILineStation
    void PortOpened() override;
    void PortClosed() override;
    void LineArrived(const std::string& line, const SLineTag& tag) override;

    const SStationUnit& Unit() const { return m_unit; }
    int Startup() const { return m_startup; }
    // What the station of `startup` holds now (its unit's values; a unit
    // unplugged since keeps what it held then).
    const SStationUnit& UnitOfStartup(int startup) const;
    bool LoggedIn() const { return m_power == EPower::kLoggedIn; }
    const std::vector<SExecuted>& Executed() const { return m_executed; }
    void ForgetExecuted() { m_executed.clear(); }

private:
    enum class EPower { kOff, kBooting, kWaitingLogin, kLoggedIn };

    void PowerOn();
    void Emit(const std::string& bytes, SimTime delay);
    std::string Garble(const std::string& answer);

    CSimWorld& m_world;
    CVirtualLine& m_line;
    SStationUnit m_unit;
    EPower m_power = EPower::kOff;
    int m_startup = 0;        // counts power-ons of every unit
    uint64_t m_epoch = 0;     // a power-off cancels what the station was about to say
    SimTime m_outputFree = 0; // the station speaks one stream, in order
    std::vector<SExecuted> m_executed;
    std::map<int, SStationUnit> m_unplugged; // by unit id
    std::map<int, int> m_unitOfStartup;
};

} // namespace qlx::simtest
