// qlxbs-connect-demo: one connection to a simulated base station, shown on the
// command line for a machine without a display.
//
// Starts a simulated station in this process, opens its port the way the
// settings page does, and shows every notification the pages would receive
// until the station has confirmed the login.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"
#include "sim/sim_args.h"
#include "sim/sim_station.h"

namespace
{

// Long enough for power-on, boot output, the paced login line (one second)
// and the answer, with room to spare on a slow machine.
constexpr auto kConnectDeadline = std::chrono::seconds(15);

// Keeps the notifications for the main thread: Post runs on the receive
// thread and must not wait for the terminal.
class CQueueSink : public qlx::INotifySink
{
public:
    void Post(qlx::SNotification note) override
    {
        {
            std::lock_guard lock(m_lock);
            m_notes.push_back(std::move(note));
        }
        m_ready.notify_one();
    }

    // Waits until `deadline` for the next notification.
    bool Take(std::chrono::steady_clock::time_point deadline, qlx::SNotification* note)
    {
        std::unique_lock lock(m_lock);
        if (!m_ready.wait_until(lock, deadline, [this] { return !m_notes.empty(); }))
            return false;
        *note = std::move(m_notes.front());
        m_notes.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<qlx::SNotification> m_notes;
};

const char* NoteName(int code)
{
    switch (code) {
    case qlx::WM_CFG_APPENDLOG:
        return "settings page";
    case qlx::WM_IMP_APPENDLOG:
        return "import page";
    case qlx::WM_CFG_GETRESULT:
        return "WM_CFG_GETRESULT";
    case qlx::WM_CFG_SETRESULT:
        return "WM_CFG_SETRESULT";
    case qlx::WM_CFG_SHOWSETTINGS:
        return "WM_CFG_SHOWSETTINGS";
    case qlx::WM_CFG_CONNECTED:
        return "WM_CFG_CONNECTED";
    case qlx::WM_CFG_RELOADTALLY:
        return "WM_CFG_RELOADTALLY";
    case qlx::WM_IMP_ENABLE:
        return "WM_IMP_ENABLE";
    case qlx::WM_LINK_LOST:
        return "WM_LINK_LOST";
    default:
        return "notification";
    }
}

void Show(const qlx::SNotification& note)
{
    std::string text = note.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (note.code == qlx::WM_CFG_APPENDLOG || note.code == qlx::WM_IMP_APPENDLOG)
        std::printf("  [%s] %s\n", NoteName(note.code), text.c_str());
    else if (!text.empty())
        std::printf("  [%s] %s\n", NoteName(note.code), text.c_str());
    else
        std::printf("  [%s]\n", NoteName(note.code));
    std::fflush(stdout);
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == 27)
            out += "\\e";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

int Fail(const char* why)
{
    std::printf("failed: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qlx::sim::SimOptions options;
    std::string error;
    switch (qlx::sim::ParseSimArgs(argc, argv, &options, &error)) {
    case qlx::sim::EArgs::Help:
        std::printf("Usage: %s [options]\n"
                    "Connects to a simulated base station in this process and shows what the\n"
                    "tool's pages would show until the station confirms the login.\n"
                    "Station options:\n%s",
                    argv[0], qlx::sim::SimArgsHelp());
        return 0;
    case qlx::sim::EArgs::Error:
        std::fprintf(stderr, "%s: %s (try --help)\n", argv[0], error.c_str());
        return 2;
    case qlx::sim::EArgs::Run:
        break;
    }

    qlx::sim::SimStation station(options);
    if (!station.Start(&error))
        return Fail(("cannot start the simulated station: " + error).c_str());
    std::printf("simulated %s station, firmware version %s\n",
                qlx::sim::SimFamilyName(options.family), options.version.c_str());

    CQueueSink sink;
    qlx::LogInit("QlxBsUserCfg");
    // Declared after the sink: the link goes first and posts nothing more.
    qlx::CStationLink link(&sink);

    std::string path = station.DevicePath();
    std::printf("opening %s\n", path.c_str());
    int rc = qlx::SerialOpen(link.Channel(), path.c_str());
    if (rc != 0) {
        qlx::LogClose();
        char why[256];
        std::snprintf(why, sizeof why, "cannot open %s (SerialOpen returned %d)", path.c_str(), rc);
        return Fail(why);
    }
    std::printf("powering the station on\n");
    std::fflush(stdout);

    bool sawPowerOn = false, sawConnected = false, connected = false;
    auto deadline = std::chrono::steady_clock::now() + kConnectDeadline;
    qlx::SNotification note;
    while (!connected && sink.Take(deadline, &note)) {
        Show(note);
        if (note.code == qlx::WM_CFG_APPENDLOG && note.text.rfind("检测到设备开机", 0) == 0)
            sawPowerOn = true;
        if (note.code == qlx::WM_CFG_APPENDLOG && note.text == "连接成功！\r\n")
            sawConnected = true;
        if (note.code == qlx::WM_LINK_LOST)
            break;
        connected = note.code == qlx::WM_CFG_CONNECTED;
    }

    bool loggedIn = station.LoggedIn();
    qlx::SerialClose(link.Channel());
    link.SetSink(nullptr);
    qlx::LogClose();
    std::printf("port closed\n");

    if (!connected || !sawPowerOn || !sawConnected || !loggedIn)
        return Fail(connected ? "the pages did not receive both connection texts"
                              : "the station did not confirm the login in time");
    for (const qlx::sim::SimLine& line : station.ReceivedLines()) {
        if (line.text.find(" admin ") != std::string::npos)
            std::printf("the station received the login line \"%s\" (%zu bytes)\n",
                        Printable(line.text).c_str(), line.text.size());
    }
    const qlx::SLinkState state = link.State();
    std::printf("connected: family %d (%s), firmware version %d\n", state.family,
                qlx::sim::SimFamilyName(state.family), state.version);
    return 0;
}
