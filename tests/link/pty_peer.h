// The far end of a pseudo-terminal, playing the station: the channel opens the
// slave side (DevicePath) and the test writes and reads the master side.
#pragma once

#include "line_peer.h"

namespace qlx::test
{

class PtyPeer final : public ILinePeer
{
public:
    PtyPeer();
    ~PtyPeer() override;
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const override { return m_master >= 0; }
    const std::string& DevicePath() const override { return m_path; }
    void Send(const std::string& bytes) override;
    std::string Receive(size_t count, int timeoutMs,
                        std::vector<std::chrono::steady_clock::time_point>* arrivals =
                            nullptr) override;
    void HangUp() override;

private:
    int m_master = -1;
    std::string m_path;
};

} // namespace qlx::test
