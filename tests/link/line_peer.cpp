/*
 * Gives the tests the far end of either an in-process line or a pseudo-terminal, as
 * TestLineInProcess() decides. The in-process peer passes sends and hang-ups straight to its line.
 * Its Receive collects what the line hands over until enough has come or time is up, and keeps any
 * surplus for the next call.
 */
#include "line_peer.h"

#include "link/inproc_line.h"
#include "support/test_line.h"

namespace qlx::test
{

namespace
{

class CInProcessPeer final : public ILinePeer
{
public:
    // The name is read from the line, so m_line must stay declared before m_name.
    CInProcessPeer() : m_line(CInProcessLine::Create()), m_name(m_line->Name()) {}

    bool Ok() const override { return true; }
    const std::string& DevicePath() const override { return m_name; }

    void Send(const std::string& bytes) override { m_line->SendToPort(bytes, 1000); }

    std::string Receive(size_t count, int timeoutMs,
                        std::vector<std::chrono::steady_clock::time_point>* arrivals) override
    {
        using Clock = std::chrono::steady_clock;
        // One deadline for the whole call, so bytes that trickle in do not extend the wait.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string got = m_pending;
        m_pending.clear();
        if (arrivals != nullptr)
            arrivals->insert(arrivals->end(), got.size(), Clock::now());
        while (got.size() < count) {
            // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as expired.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            const std::string bytes = m_line->WaitAndTake(static_cast<int>(left));
            got += bytes;
            if (arrivals != nullptr)
                arrivals->insert(arrivals->end(), bytes.size(), Clock::now());
        }
        // What came beyond `count` waits for the next call, as on a terminal.
        if (got.size() > count) {
            // With 4 bytes wanted and 6 there, the last 2 are put aside and their 2 times are
            // taken off the end of `arrivals`, where earlier entries of the caller stay.
            m_pending = got.substr(count);
            got.resize(count);
            if (arrivals != nullptr)
                arrivals->resize(arrivals->size() - m_pending.size());
        }
        return got;
    }

    void HangUp() override { m_line->HangUp(); }

private:
    std::shared_ptr<CInProcessLine> m_line;
    std::string m_name;
    std::string m_pending;
};

} // namespace

std::unique_ptr<ILinePeer> MakeLinePeer()
{
    if (TestLineInProcess())
        return std::make_unique<CInProcessPeer>();
    return MakePtyPeer();
}

} // namespace qlx::test
