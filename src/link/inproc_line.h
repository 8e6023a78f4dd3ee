// An in-process serial line: the channel opens it by name like a port, and a
// simulated station (or a test playing one) holds its far end. It lets the
// link, the dialogues and --simulate run on any platform, without a
// pseudo-terminal. One program may open the port end at a time, as with an
// exclusive COM port.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace qlx
{

class CInProcessLine
{
public:
    // A new line with a name of its own ("inproc:3"), known to SerialOpen
    // for as long as the line lives.
    static std::shared_ptr<CInProcessLine> Create();
    ~CInProcessLine();
    CInProcessLine(const CInProcessLine&) = delete;
    CInProcessLine& operator=(const CInProcessLine&) = delete;

    const std::string& Name() const { return m_name; }

    // --- The far end ---

    // True while the port end is open.
    bool PortHeld() const;

    // Waits up to `ms` until the port end sent bytes, was opened or closed,
    // or WakeFarEnd was called; returns at once if one of these happened
    // since the last wait. Then hands out the bytes the port end sent.
    std::string WaitAndTake(int ms);

    // Queues `bytes` for the port end. Gives up after `timeoutMs` on a line
    // whose queue is full (nobody reads); returns the count queued.
    size_t SendToPort(const std::string& bytes, int timeoutMs);

    // Drops what is queued either way (the port was closed mid-answer).
    void Flush();

    // The far end is gone for good: the port end sees the line lost, and a
    // later open fails.
    void HangUp();

    // Ends the far end's current or next wait at once.
    void WakeFarEnd();

    struct State;

private:
    CInProcessLine();
    std::string m_name;
    std::shared_ptr<State> m_state;
};

} // namespace qlx
