// The in-process line and the port backend the channel uses on it.
#include "link/inproc_line.h"

#include "link/serial_port.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

namespace qlx
{

namespace
{

// As much as a pseudo-terminal buffers: a station that writes to a line
// nobody reads stalls after this many bytes.
constexpr size_t kQueueLimit = 64 * 1024;
constexpr std::string_view kPrefix = "inproc:";

} // namespace

struct CInProcessLine::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string toPort;     // bytes the far end sent, not yet read by the port end
    std::string toFar;      // bytes the port end wrote, not yet taken by the far end
    bool held = false;      // the port end is open
    bool hungUp = false;    // the far end is gone for good
    bool portWoken = false; // the port end's waits end at once until its close
    bool nudged = false;    // the port end's next read ends at once
    bool farEvent = false;  // something the far end's wait should see happened
};

namespace
{

// One registry per process: a line's name is all that SerialOpen gets, and
// any channel of the process may open any line by it.
struct SLineRegistry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<CInProcessLine::State>> lines; // guarded by mutex
    unsigned nextNumber = 1;                                           // guarded by mutex
};
SLineRegistry g_lineRegistry;

std::shared_ptr<CInProcessLine::State> FindLine(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_lineRegistry.mutex);
    auto it = g_lineRegistry.lines.find(name);
    return it == g_lineRegistry.lines.end() ? nullptr : it->second.lock();
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

SPortFailure Failure(EPortFailure cause, const char* text)
{
    SPortFailure f;
    f.cause = cause;
    f.systemText = text;
    return f;
}

class CInProcessPort final : public detail::ISerialPort
{
public:
    explicit CInProcessPort(std::shared_ptr<CInProcessLine::State> state)
        : m_state(std::move(state))
    {
    }
    ~CInProcessPort() override { Close(); }

    detail::EPortWait Read(char* buf, int cap, int waitMs, int& got, SPortFailure& failure) override
    {
        got = 0;
        auto& s = *m_state;
        std::unique_lock<std::mutex> lock(s.mutex);
        s.changed.wait_for(lock, milliseconds(waitMs), [&] {
            return s.portWoken || !s.toPort.empty() || s.hungUp || s.nudged;
        });
        if (s.portWoken)
            return detail::EPortWait::kWoken;
        if (!s.toPort.empty()) {
            const size_t n = std::min(s.toPort.size(), static_cast<size_t>(cap));
            std::copy_n(s.toPort.data(), n, buf);
            s.toPort.erase(0, n);
            got = static_cast<int>(n);
            s.changed.notify_all(); // room again for a far end that waits
            return detail::EPortWait::kBytes;
        }
        if (s.hungUp) {
            failure = Failure(EPortFailure::kLost, "the line was hung up");
            return detail::EPortWait::kLost;
        }
        if (s.nudged) {
            s.nudged = false;
            return detail::EPortWait::kNudged;
        }
        return detail::EPortWait::kTimeout;
    }

    bool WriteByte(char byte, int timeoutMs) override
    {
        auto& s = *m_state;
        std::unique_lock<std::mutex> lock(s.mutex);
        s.changed.wait_for(lock, milliseconds(timeoutMs),
                           [&] { return s.portWoken || s.hungUp || s.toFar.size() < kQueueLimit; });
        if (s.portWoken || s.hungUp || s.toFar.size() >= kQueueLimit)
            return false;
        s.toFar += byte;
        s.farEvent = true;
        s.changed.notify_all();
        return true;
    }

    bool Pause(int ms) override
    {
        auto& s = *m_state;
        std::unique_lock<std::mutex> lock(s.mutex);
        return !s.changed.wait_for(lock, milliseconds(ms), [&] { return s.portWoken; });
    }

    void Wake() override
    {
        auto& s = *m_state;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.portWoken = true;
        }
        s.changed.notify_all();
    }

    void Nudge() override
    {
        auto& s = *m_state;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.nudged = true;
        }
        s.changed.notify_all();
    }

    void Close() override
    {
        if (!m_state)
            return;
        auto& s = *m_state;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // Unsent bytes are dropped, as a purge of the port would.
            s.toFar.clear();
            s.held = false;
            s.portWoken = false;
            s.nudged = false;
            s.farEvent = true;
        }
        s.changed.notify_all();
        m_state.reset();
    }

private:
    std::shared_ptr<CInProcessLine::State> m_state;
};

} // namespace

CInProcessLine::CInProcessLine() : m_state(std::make_shared<State>()) {}

std::shared_ptr<CInProcessLine> CInProcessLine::Create()
{
    std::shared_ptr<CInProcessLine> line(new CInProcessLine());
    std::lock_guard<std::mutex> lock(g_lineRegistry.mutex);
    line->m_name = std::string(kPrefix) + std::to_string(g_lineRegistry.nextNumber++);
    g_lineRegistry.lines[line->m_name] = line->m_state;
    return line;
}

CInProcessLine::~CInProcessLine()
{
    HangUp();
    std::lock_guard<std::mutex> lock(g_lineRegistry.mutex);
    g_lineRegistry.lines.erase(m_name);
}

bool CInProcessLine::PortHeld() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->held;
}

std::string CInProcessLine::WaitAndTake(int ms)
{
    auto& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait_for(lock, milliseconds(ms), [&] { return s.farEvent; });
    s.farEvent = false;
    std::string bytes;
    bytes.swap(s.toFar);
    s.changed.notify_all(); // room again for a write that waits
    return bytes;
}

size_t CInProcessLine::SendToPort(const std::string& bytes, int timeoutMs)
{
    auto& s = *m_state;
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    size_t done = 0;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (done < bytes.size() && !s.hungUp) {
        if (s.toPort.size() >= kQueueLimit) {
            if (!s.changed.wait_until(lock, deadline,
                                      [&] { return s.hungUp || s.toPort.size() < kQueueLimit; }))
                break;
            continue;
        }
        const size_t n = std::min(bytes.size() - done, kQueueLimit - s.toPort.size());
        s.toPort.append(bytes, done, n);
        done += n;
        s.changed.notify_all();
    }
    return done;
}

void CInProcessLine::Flush()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->toPort.clear();
        m_state->toFar.clear();
    }
    m_state->changed.notify_all();
}

void CInProcessLine::HangUp()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->hungUp = true;
        m_state->farEvent = true;
    }
    m_state->changed.notify_all();
}

void CInProcessLine::WakeFarEnd()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->farEvent = true;
    }
    m_state->changed.notify_all();
}

namespace detail
{

bool IsInProcessLineName(const std::string& name)
{
    return name.rfind(kPrefix, 0) == 0;
}

SPortOpen OpenInProcessPort(const std::string& name)
{
    SPortOpen out;
    auto state = FindLine(name);
    if (!state) {
        out.result = -1;
        out.failure = Failure(EPortFailure::kNoSuchPort, "no such line");
        return out;
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->hungUp) {
            out.result = -1;
            out.failure = Failure(EPortFailure::kNoSuchPort, "the line was hung up");
            return out;
        }
        if (state->held) {
            out.result = -1;
            out.failure = Failure(EPortFailure::kBusy, "the line is already open");
            return out;
        }
        state->held = true;
        state->portWoken = false;
        state->nudged = false;
        state->farEvent = true;
    }
    state->changed.notify_all();
    out.port = std::make_unique<CInProcessPort>(std::move(state));
    return out;
}

} // namespace detail

} // namespace qlx
