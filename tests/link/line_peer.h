// The far end of the line the channel opens, playing the station: the channel
// opens DevicePath() and the test writes and reads the other end. A
// pseudo-terminal's master side or an in-process line (see test_line.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qlx::test
{

class ILinePeer
{
public:
    virtual ~ILinePeer() = default;

    virtual bool Ok() const = 0;
    virtual const std::string& DevicePath() const = 0;

    // Writes every byte at once, as a station's burst.
    virtual void Send(const std::string& bytes) = 0;

    // Reads until `count` bytes came or `timeoutMs` passed. When `arrivals` is
    // given, it receives the time each byte was read.
    virtual std::string
    Receive(size_t count, int timeoutMs,
            std::vector<std::chrono::steady_clock::time_point>* arrivals = nullptr) = 0;

    // Hangs the line up, as a station that is unplugged.
    virtual void HangUp() = 0;
};

// The peer of the line the tests run over (test_line.h).
std::unique_ptr<ILinePeer> MakeLinePeer();

// A pseudo-terminal's master side; nullptr where there are none.
std::unique_ptr<ILinePeer> MakePtyPeer();

} // namespace qlx::test
