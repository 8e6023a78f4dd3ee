// The Windows half of the read-back benchmark under Wine: opens the port
// (COM5 unless named), waits for the station's login, times one full
// read-back at the standard link timings and prints
//   readback_ms <wall> result <result>
// Usage: bench_readback_timer.exe [PORT]
#include "diag/log.h"
#include "link/serial.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"
#include "protocol/settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace
{

class ConnectedSink : public qlx::INotifySink
{
public:
    void Post(qlx::SNotification note) override
    {
        if (note.code != qlx::WM_CFG_CONNECTED)
            return;
        std::lock_guard lock(m_mutex);
        m_connected = true;
        m_changed.notify_all();
    }
    bool Wait(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_connected; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
};

} // namespace

int main(int argc, char** argv)
{
    const char* port = argc > 1 ? argv[1] : "COM5";
    qlx::LogInit("bench");
    ConnectedSink sink;
    qlx::NotifySetSink(&sink);
    qlx::ProtocolAttach();
    if (const int r = qlx::SerialOpen(port); r != 0) {
        std::fprintf(stderr, "cannot open %s: %d %s\n", port, r,
                     qlx::PortFailureText(qlx::SerialLastFailure()).c_str());
        return 1;
    }
    if (!sink.Wait(30000)) {
        std::fprintf(stderr, "the station did not log in\n");
        return 1;
    }
    qlx::SBsSettings settings;
    const auto start = std::chrono::steady_clock::now();
    const int result = qlx::GetAllSettings(&settings);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("readback_ms %.0f result %d\n", wall, result);
    std::fflush(stdout);
    qlx::SerialClose();
    qlx::NotifySetSink(nullptr);
    qlx::LogClose();
    return result == 0 ? 0 : 1;
}
