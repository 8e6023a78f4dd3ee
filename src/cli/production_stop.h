// How a production run is stopped: SIGINT and SIGTERM, end of file on stdin
// and the stdin word "finish", and the plan rows that come on stdin. A stop
// ends a wait at once and a dialogue at its next step boundary; a finish lets
// a station whose write-down has begun be written to its end first.
#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

namespace qlx
{
class CStationLink;
}

namespace qlx::cli
{

// How often a wait looks at the stop request.
inline constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Asks the run to stop: waits end at once, a dialogue at its next step
// boundary. Safe in a signal handler.
void RequestStop();
bool StopRequested();

// For its lifetime a stop reaches the dialogues on this station link too
// (the run's session link); a stop asked for already reaches them at once.
class CStopReaches
{
public:
    explicit CStopReaches(CStationLink& link);
    CStopReaches(const CStopReaches&) = delete;
    CStopReaches& operator=(const CStopReaches&) = delete;
    ~CStopReaches();
};

// Held from the start of a station's write-down to its result: a finish
// asked for meanwhile becomes a stop when it ends.
class CWritingSpan
{
public:
    CWritingSpan() = default;
    CWritingSpan(const CWritingSpan&) = delete;
    CWritingSpan& operator=(const CWritingSpan&) = delete;
    // False (and nothing held) when a finish was asked for already: the
    // station must then not be written at all.
    bool Begin();
    ~CWritingSpan();

private:
    bool m_held = false;
};

// SIGINT and SIGTERM ask for a stop for the run's lifetime; a reader of the
// events that went away must not kill the worker mid-line.
class CStopSignals
{
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    using FHandler = void (*)(int);
    FHandler m_oldInt = SIG_DFL;
    FHandler m_oldTerm = SIG_DFL;
};

// Starts the thread that reads stdin for the rest of the process: rows,
// "finish", and end of file (a stop).
void StartStdinReader();

// The next stdin line; nullopt when a stop came first.
std::optional<std::string> WaitStdinLine();

} // namespace qlx::cli
