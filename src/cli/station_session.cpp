// One run of qlxbs-cli against one station.
#include "cli/station_session.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/messages.h"
#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/script_import.h"
#include "sim/sim_station.h"
#include "station_profile/profile.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <sstream>
#include <vector>

namespace qlx::cli
{

namespace
{

// Carries one station session from opening the port to closing it. Connecting installs the
// notification sink, opens a real port or the pseudo-terminal of a simulated station, then waits
// until login, loss of the port, an interrupt or the deadline. The read-back, write-down and
// script replay run on the same link afterwards, and each clears the sink's tally first because
// the tally helps decide the result. The interrupt flag is shared by the whole process and is
// raised by signal handlers that are in place only while connecting.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int)
{
    // A handler may do very little; storing to a lock-free atomic is allowed, while closing the
    // port or logging here would not be.
    g_interrupted.store(true);
}

// Ctrl-C while waiting for the station ends the wait in order (port closed,
// log closed); during a dialogue it ends the process at once as usual.
class CInterruptWatch
{
public:
    CInterruptWatch()
    {
        // Cleared before the handlers go in: a flag left from an earlier wait must not end this
        // one, and a signal arriving after installation must not be wiped out.
        g_interrupted.store(false);
        m_oldInt = std::signal(SIGINT, OnInterrupt);
        m_oldTerm = std::signal(SIGTERM, OnInterrupt);
    }
    // Puts back the handlers found at construction, so signals during the later dialogues act as
    // they did before the wait.
    ~CInterruptWatch()
    {
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }
    // A copy would restore the old handlers a second time, perhaps while another watch is active.
    CInterruptWatch(const CInterruptWatch&) = delete;
    CInterruptWatch& operator=(const CInterruptWatch&) = delete;

private:
    using FHandler = void (*)(int);
    FHandler m_oldInt = SIG_DFL;
    FHandler m_oldTerm = SIG_DFL;
};

std::string FormatSeconds(double seconds)
{
    std::ostringstream text;
    // Stream output drops trailing zeros: 60.0 shows as "60" and 2.5 as "2.5", where
    // std::to_string would give "60.000000".
    text << seconds;
    return text.str();
}

} // namespace

// Splits at the first colon and fills `out` only once both halves have passed.
std::string ParseSimulateTarget(const std::string& text, SSimulateTarget* out)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return "--simulate wants FAMILY:VERSION, such as QLX-BS:2334";
    std::optional<int> family = ParseFamily(text.substr(0, colon));
    if (!family) {
        std::string numbers;
        for (int k = 0; k < kFamilyCount; ++k)
            numbers += std::to_string(k) + ", ";
        return "--simulate: family '" + text.substr(0, colon) + "' is not one of " + numbers +
               profile::FamilyNames();
    }
    std::string version = text.substr(colon + 1);
    // The length is tested apart from the digits, so an empty version fails although the loop
    // finds nothing wrong with it; "0x23" has the length but fails on its x.
    bool fourHexDigits = version.size() == 4;
    for (char c : version)
        fourHexDigits = fourHexDigits && std::isxdigit(static_cast<unsigned char>(c));
    if (!fourHexDigits)
        return "--simulate: version '" + version +
               "' must be four hexadecimal digits, such as 2334";
    out->family = *family;
    out->version = version;
    return {};
}

// With no sink given, the session reports to its own, so m_sink is never null.
CStationSession::CStationSession(CConsoleSink* sink) : m_sink(sink != nullptr ? sink : &m_ownSink)
{
}

CStationSession::~CStationSession()
{
    Close();
}

int CStationSession::OpenPort(const SConnectOptions& options, SOpenProblem* why)
{
    std::string portName = options.port;
    if (!options.simulate.empty()) {
        SSimulateTarget target;
        // This refusal returns a usage status and leaves `why` unfilled; only port and simulator
        // failures describe themselves there.
        if (std::string problem = ParseSimulateTarget(options.simulate, &target);
            !problem.empty()) {
            ConsoleMessage(problem); // checked before; kept for callers that did not
            return kExitUsage;
        }
        sim::SimOptions simOptions;
        simOptions.family = target.family;
        simOptions.version = target.version;
        m_sim = std::make_unique<sim::SimStation>(simOptions);
        std::string error;
        if (!m_sim->Start(&error)) {
            ConsoleMessage("Cannot start the simulated station: " + error);
            if (why != nullptr)
                *why = {true, {}, {EPortFailure::kOther, 0, error}};
            // Dropped so that Simulated() does not hand out a station that never started.
            m_sim.reset();
            return kExitPort;
        }
        // From here on the simulated station is just another device path, opened the same way as a
        // real port.
        portName = m_sim->DevicePath();
    }
    m_portPath = SerialDevicePath(portName);
    // Logged as the settings page logs the port it opens.
    if (portName == m_portPath)
        LogPrint(kLogDebug, "Open %s", m_portPath.c_str());
    else
        LogPrint(kLogDebug, "Open %s %s", portName.c_str(), m_portPath.c_str());
    SerialSetTimings(m_link.Channel(), options.timings);
    int result = SerialOpen(m_link.Channel(), portName.c_str());
    if (result != 0) {
        const SPortFailure failure = SerialLastFailure(m_link.Channel());
        std::string reason = PortFailureMessage(failure);
        if (failure.cause == EPortFailure::kLineSettings && result == -2)
            reason += " (reading them failed)";
        ConsoleMessage("端口打开失败: cannot open " + m_portPath + ": " + reason);
        if (why != nullptr)
            *why = {false, m_portPath, failure};
        return kExitPort;
    }
    // Remembered only after a successful open; Reopen() takes an empty name to mean that there is
    // no port to go back to.
    m_portName = portName;
    return kExitOk;
}

int CStationSession::Open(const SConnectOptions& options, SOpenProblem* why)
{
    // The sink goes in before the port opens, so that a banner arriving at once has somewhere to
    // be reported. The flag is set even if opening then fails, and Close() still removes the sink.
    m_link.SetSink(m_sink);
    m_sinkInstalled = true;
    return OpenPort(options, why);
}

// Makes a single attempt and prints nothing on failure, leaving any retry and its timing to the
// caller.
bool CStationSession::Reopen()
{
    SerialClose(m_link.Channel());
    if (m_portName.empty())
        return false;
    if (SerialOpen(m_link.Channel(), m_portName.c_str()) != 0)
        return false;
    LogPrint(kLogDebug, "Open %s", m_portPath.c_str());
    return true;
}

int CStationSession::Connect(const SConnectOptions& options)
{
    // Declared first so that it covers opening as well as waiting, and every return below restores
    // the old handlers.
    CInterruptWatch interruptWatch;
    if (int result = Open(options); result != kExitOk)
        return result;

    std::string wait = FormatSeconds(options.waitSeconds);
    if (m_sim)
        ConsoleMessage("模拟基站… A simulated station on " + m_portPath +
                       " powers on by itself (waiting up to " + wait + " s).");
    else
        ConsoleMessage("请打开基站电源… Please power on the base station on " + m_portPath +
                       " now (waiting up to " + wait + " s).");

    // The steady clock keeps the wait true when the system time is changed; the cast turns
    // fractional seconds such as 2.5 into whole clock ticks.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(options.waitSeconds));
    switch (m_sink->WaitConnected(deadline, g_interrupted)) {
    case CConsoleSink::EWait::kConnected:
        return kExitOk;
    case CConsoleSink::EWait::kLost:
        ConsoleMessage("The port went away before the station logged in.");
        return kExitPort;
    case CConsoleSink::EWait::kStopped:
        ConsoleMessage("Stopped before the station logged in.");
        return kExitInterrupted;
    case CConsoleSink::EWait::kTimedOut:
        break;
    }
    // Both timeouts return the same status, but a banner seen means the station has power and a
    // working line, so the advice differs.
    if (const SLinkState state = m_link.State(); state.bannerSeen != 0)
        ConsoleMessage("The station started (" + std::string(profile::FamilyName(state.family)) +
                       ") but did not confirm the login within " + wait + " s.");
    else
        ConsoleMessage("No station started on " + m_portPath + " within " + wait +
                       " s: is it connected to this port and powered on?");
    return kExitNoLogin;
}

bool CStationSession::ReadBack(SBsSettings* record)
{
    m_sink->ResetTally();
    // Success here does not mean that every member was read; callers must still look at the
    // record's marks.
    return GetAllSettings(m_link, *record) == 0;
}

bool CStationSession::WriteDown(SBsSettings* record)
{
    m_sink->ResetTally();
    int result = SetAllSettings(m_link, *record);
    // Both tests are needed: the dialogue can run to its end while single sets have failed, and
    // those show only in the sink's tally.
    return result == 0 && m_sink->SetFailures() == 0;
}

int CStationSession::Import(const std::string& path)
{
    m_sink->ResetTally();
    // ImportScript is given a writable, zero-terminated buffer, hence the copy with its own
    // terminator.
    std::vector<char> pathText(path.begin(), path.end());
    pathText.push_back('\0');
    if (ImportScript(m_link, pathText.data()) != 0)
        return -1;
    return m_sink->ImportFailures() == 0 ? 0 : 1;
}

// The order matters: the port closes first so that nothing new arrives, workers get up to 3
// seconds to finish while the sink is still there, then the sink is removed, and the simulated
// station at the other end of the line goes last.
void CStationSession::Close()
{
    SerialClose(m_link.Channel());
    WorkersWaitIdle(kWorkersIdleWaitMs);
    if (m_sinkInstalled) {
        m_link.SetSink(nullptr);
        m_sinkInstalled = false;
    }
    m_sim.reset();
}

} // namespace qlx::cli
