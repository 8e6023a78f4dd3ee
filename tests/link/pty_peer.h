// The far end of a pseudo-terminal, playing the station: the channel opens the
// slave side (DevicePath) and the test writes and reads the master side.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qlx::test
{

class PtyPeer
{
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return m_master >= 0; }
    const std::string& DevicePath() const { return m_path; }

    // Writes every byte at once, as a station's burst.
    void Send(const std::string& bytes);

    // Reads until `count` bytes came or `timeoutMs` passed. When `arrivals` is
    // given, it receives the time each byte was read.
    std::string Receive(size_t count, int timeoutMs,
                        std::vector<std::chrono::steady_clock::time_point>* arrivals = nullptr);

    // Hangs the line up, as a station that is unplugged.
    void HangUp();

private:
    int m_master = -1;
    std::string m_path;
};

} // namespace qlx::test
