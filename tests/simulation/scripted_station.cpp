#include "scripted_station.h"

#include "sim/sim_replies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qlx::simtest
{

CScriptedStation::CScriptedStation(CSimWorld& world, CVirtualLine& line)
    : m_world(world), m_line(line)
{
}

void CScriptedStation::PlugIn(const SStationUnit& unit)
{
    if (m_unit.id != 0)
        m_unplugged[m_unit.id] = m_unit;
    m_unit = unit;
    m_power = EPower::kOff;
    ++m_epoch;
}

void CScriptedStation::Restart()
{
    if (!m_line.LineOpen())
        return;
    PowerOn();
}

void CScriptedStation::PullCable()
{
    m_power = EPower::kOff;
    ++m_epoch;
    m_line.HangUp("device disconnected (simulated)");
}

void CScriptedStation::PortOpened()
{
    // The operator opens the port, then powers the station on.
    PowerOn();
}

void CScriptedStation::PortClosed()
{
    m_power = EPower::kOff;
    ++m_epoch;
}

void CScriptedStation::PowerOn()
{
    m_power = EPower::kBooting;
    ++m_epoch;
    ++m_startup;
    m_unitOfStartup[m_startup] = m_unit.id;
    const SimTime boot = m_world.Uniform(50, 800);
    std::string chatter = "\r\nU-Boot 2016\r\nDRAM: 64 MiB\r\n";
    if (m_unit.noisyBoot)
        chatter += std::string("\xff\xfe\x01garbage\r\n");
    // The chatter and the banner line come in one burst or two.
    const std::string banner =
        std::string(sim::SimBanner(m_unit.family)) + m_unit.version + " (build 18)\r\n";
    if (m_world.Chance(0.5)) {
        Emit(chatter + banner, boot);
    } else {
        Emit(chatter, boot);
        Emit(banner, boot + m_world.Uniform(1, 300));
    }
    const uint64_t epoch = m_epoch;
    m_world.After(boot + 1, [this, epoch] {
        if (epoch == m_epoch && m_power == EPower::kBooting)
            m_power = EPower::kWaitingLogin;
    });
}

void CScriptedStation::Emit(const std::string& bytes, SimTime delay)
{
    const uint64_t epoch = m_epoch;
    const int startup = m_startup;
    // One serial line: what the station says goes out in the order it says
    // it, a late piece of one answer never after the next answer's start.
    const SimTime at = std::max(m_world.Now() + delay, m_outputFree);
    m_outputFree = at;
    m_world.At(at, [this, bytes, epoch, startup] {
        if (epoch == m_epoch && m_power != EPower::kOff)
            m_line.Deliver(bytes, startup);
    });
}

const SStationUnit& CScriptedStation::UnitOfStartup(int startup) const
{
    const auto unit = m_unitOfStartup.find(startup);
    if (unit == m_unitOfStartup.end() || unit->second == m_unit.id)
        return m_unit;
    return m_unplugged.at(unit->second);
}

std::string CScriptedStation::Garble(const std::string& answer)
{
    // Line noise over the words, never over what carries the value (the
    // digits, "enable" and "disable"): the protocol has no check sum, so
    // noise that turns a value into another one would be read as that value
    // by any tool. Broken key words make the step's test fail instead.
    std::string broken = answer;
    std::vector<bool> keep(broken.size(), false);
    for (const char* word : {"enable", "disable"})
        for (size_t at = answer.find(word); at != std::string::npos; at = answer.find(word, at + 1))
            for (size_t k = 0; k < std::strlen(word); ++k)
                keep[at + k] = true;
    for (size_t k = 0; k < broken.size(); ++k)
        if (!keep[k] && broken[k] >= 'a' && broken[k] <= 'z' && m_world.Chance(0.5))
            broken[k] = static_cast<char>('#' + m_world.Uniform(0, 5));
    return broken;
}

void CScriptedStation::LineArrived(const std::string& line, const SLineTag& tag)
{
    if (m_power == EPower::kWaitingLogin) {
        if (line == sim::SimLoginLine(m_unit.version)) {
            m_power = EPower::kLoggedIn;
            Emit("\r\nEnter system mode\r\n# ", m_unit.replyDelayMs);
        } else {
            Emit("\r\nLogin incorrect\r\n", m_unit.replyDelayMs);
        }
        return;
    }
    if (m_power != EPower::kLoggedIn)
        return; // booting or off: nobody listens
    std::string command = line;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    const std::optional<int> param = sim::SimCommandParam(command);
    if (param && m_unit.silentParams.count(*param) != 0)
        return;
    const bool isSet = command.rfind("set ", 0) == 0;
    const bool keep = m_unit.ignoreSets || (param && m_unit.ignoreSetParams.count(*param) != 0);
    std::string answer = sim::SimAnswer(command, m_unit.values, keep);
    if (isSet && param && answer.rfind("ERR", 0) != 0) {
        SExecuted done;
        done.at = m_world.Now();
        done.unit = m_unit.id;
        done.startup = m_startup;
        done.param = *param;
        done.value = std::atoi(command.c_str() + command.rfind(' ') + 1);
        done.kept = keep;
        done.tag = tag;
        m_executed.push_back(done);
    }
    if (param && m_unit.garbledParams.count(*param) != 0)
        answer = Garble(answer);
    // Late and split answers keep within a take's wait of the line and of
    // each other: a piece later than that is, to any tool, a late answer of
    // its own, which the next line may meet.
    const int takeWait = m_line.Timings().takeWaitMs;
    SimTime delay = m_unit.replyDelayMs;
    if (param && m_unit.lateParams.count(*param) != 0)
        delay = takeWait + m_world.Uniform(1, takeWait - 1);
    if (param && m_unit.splitParams.count(*param) != 0 && answer.size() > 4) {
        const size_t cut =
            static_cast<size_t>(m_world.Uniform(1, static_cast<int>(answer.size()) - 1));
        Emit(answer.substr(0, cut), delay);
        Emit(answer.substr(cut), delay + m_world.Uniform(1, takeWait - 1));
        return;
    }
    Emit(answer, delay);
}

} // namespace qlx::simtest
