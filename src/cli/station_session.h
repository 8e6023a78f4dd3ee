// One run of qlxbs-cli against one station: the notification sink, the port
// (or a simulated station on a pseudo-terminal), the wait for the station's
// login, the dialogues, and a prompt, orderly close.
//
// The session uses the core exactly as the window program does: it owns a
// station link, sets its sink, opens the port, waits for WM_CFG_CONNECTED,
// and runs the dialogues of the core on the link. It runs them on
// the calling thread instead of a worker: the front end has nothing else to
// do meanwhile, and the dialogue's result decides the exit status. Main thread
// only.
#pragma once

#include "cli/console_sink.h"
#include "link/port_failure.h"
#include "link/timings.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"

#include <memory>
#include <string>

namespace qlx::sim
{
class SimStation;
}

namespace qlx::cli
{

// What serving one station needs of the run's session: the station's link
// state, and the read-back and the write-down on its link (the session's, or
// a simulated line's in the connection simulation).
class IStationDialogues
{
public:
    virtual ~IStationDialogues() = default;
    virtual SLinkState State() const = 0;
    // True when the dialogue reached its end (the write-down: and every
    // step succeeded).
    virtual bool ReadBack(SBsSettings* record) = 0;
    virtual bool WriteDown(SBsSettings* record) = 0;
};

inline constexpr double kDefaultWaitSeconds = 60.0;
// Longest wait accepted for the station to log in.
inline constexpr double kMaxWaitSeconds = 24.0 * 3600.0;
// How long closing waits for a dialogue worker (none is started by the front
// end, but the core may have one running) before the process ends anyway.
inline constexpr int kWorkersIdleWaitMs = 3000;

struct SConnectOptions {
    std::string port;     // a bare name (ttyUSB0) or a device path
    std::string simulate; // "FAMILY:VERSION": run against a simulated station instead
    double waitSeconds = kDefaultWaitSeconds; // for the banner and the login
    SLinkTimings timings;                     // --fast-link shortens them
};

// A simulated station to run against.
struct SSimulateTarget {
    int family = 2;
    std::string version; // the banner's four version characters
};

// Parses "FAMILY:VERSION": family 0, 1, 2 or its name, version four
// hexadecimal digits (the station prints four version characters and the
// login code is built from them as hexadecimal). Returns "" or a message.
std::string ParseSimulateTarget(const std::string& text, SSimulateTarget* out);

// Why the port could not be opened, for the production run's error event:
// the port, and the cause with the system's text (the simulated station's
// failure: kOther with its reason).
struct SOpenProblem {
    bool simulator = false; // the simulated station could not be started
    std::string port;       // the port as opened
    SPortFailure failure;
};

class CStationSession : public IStationDialogues
{
public:
    // `sink` (kept by the caller, outliving the session) replaces the
    // session's own: a production run reports more than the console does.
    explicit CStationSession(CConsoleSink* sink = nullptr);
    ~CStationSession() override; // Close()
    CStationSession(const CStationSession&) = delete;
    CStationSession& operator=(const CStationSession&) = delete;

    // Sets the link's sink, opens the port (or starts the simulated station),
    // asks for the station to be powered on and waits for its login. Returns kExitOk, or kExitPort,
    // kExitNoLogin or kExitInterrupted after telling why on stderr.
    int Connect(const SConnectOptions& options);

    // The first half of Connect: sets the link's sink and opens the port (or
    // starts the simulated station). Returns
    // kExitOk, or kExitPort or kExitUsage after telling why on stderr; the
    // reason is also left in *why when given.
    int Open(const SConnectOptions& options, SOpenProblem* why = nullptr);

    // Closes the port that went away and tries once to open the same port
    // again. True when it is open again.
    bool Reopen();

    // The simulated station, nullptr when a real port is used.
    sim::SimStation* Simulated() { return m_sim.get(); }

    // The read-back into `record`. True when it reached its end: it may have
    // gone on past failed steps, whose members it leaves marked unread
    // (SBsSettings::marks), which the front end must not print or write back
    // as if they were the station's.
    bool ReadBack(SBsSettings* record) override;

    // The write-down of `record`. True on success.
    bool WriteDown(SBsSettings* record) override;
    SLinkState State() const override { return m_link.State(); }

    // The script replay. Returns 0 when every pair passed, 1 when a pair
    // failed, -1 when the script could not be opened or is malformed.
    int Import(const std::string& path);

    // Closes the link, waits for any worker, removes the sink, stops the
    // simulated station. Does nothing the second time.
    void Close();

    // The station link the session talks over (its state: family, version,
    // banners seen; its stop request).
    CStationLink& Link() { return m_link; }

    // The tally of the last dialogue (script pairs reported).
    const CConsoleSink& Sink() const { return *m_sink; }

    // The port as opened ("/dev/ttyUSB0", the simulated station's pty).
    const std::string& PortPath() const { return m_portPath; }

private:
    int OpenPort(const SConnectOptions& options, SOpenProblem* why);

    CConsoleSink m_ownSink;
    CConsoleSink* m_sink;
    std::string m_portName; // as given to SerialOpen
    std::unique_ptr<sim::SimStation> m_sim;
    std::string m_portPath;
    bool m_sinkInstalled = false;
    // Last: it goes first, so its receive thread never posts to a sink that
    // has gone.
    CStationLink m_link;
};

} // namespace qlx::cli
