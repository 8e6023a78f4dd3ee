// The station on an in-process line.
#include "link/inproc_line.h"
#include "sim/sim_line.h"

namespace qlx::sim
{

namespace
{

// Adapts an in-process line to the station's line interface by passing each call on to a shared
// CInProcessLine.
class CInProcessSimLine final : public ISimLine
{
public:
    CInProcessSimLine() : m_line(CInProcessLine::Create()) {}

    std::string PortName() const override { return m_line->Name(); }
    bool PortHeld() override { return m_line->PortHeld(); }

    EEvent Wait(int ms, std::string& bytes) override
    {
        bytes = m_line->WaitAndTake(ms);
        if (!bytes.empty())
            return EEvent::kBytes;
        // An empty take does not tell a quiet line from a closed port, so the port is asked, and
        // bytes already taken are reported before a closing.
        return m_line->PortHeld() ? EEvent::kNothing : EEvent::kPortClosed;
    }

    // Whatever the take returns is dropped; the station idles here while the port is not held or
    // after a hang-up.
    void WaitIdle(int ms) override { m_line->WaitAndTake(ms); }

    void Write(const std::string& bytes, int timeoutMs) override
    {
        m_line->SendToPort(bytes, timeoutMs);
    }

    void Flush() override { m_line->Flush(); }
    void HangUp() override { m_line->HangUp(); }
    void Wake() override { m_line->WakeFarEnd(); }

private:
    std::shared_ptr<CInProcessLine> m_line;
};

} // namespace

std::unique_ptr<ISimLine> OpenInProcessLine()
{
    return std::make_unique<CInProcessSimLine>();
}

} // namespace qlx::sim
