// Long runs: many read-backs and write-downs in one process, each on its own
// worker thread as the settings page starts them, against the simulated
// station on the shortened link. Prints, per 100 dialogues, how many open
// descriptors, threads and kilobytes of resident memory the process gained
// (target: none once the first hundred have warmed the allocator). The
// simulated station runs in the same process; its transcript of the lines it
// received is dropped before each sample.
//
// Usage: bench_protocol_long_run [dialogues of each kind]   (default 1000)
#include "diag/log.h"
#include "link/serial.h"
#include "link/worker.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace
{

constexpr int kConnectWaitMs = 15000;
constexpr int kDialogueWaitMs = 30000;
constexpr int kReportEvery = 100;

// Counts logins and the end of each dialogue; drops the rest.
class CountingSink : public qlx::INotifySink
{
public:
    void Post(qlx::SNotification note) override
    {
        std::lock_guard lock(m_mutex);
        if (note.code == qlx::WM_CFG_CONNECTED)
            ++m_connected;
        else if (note.code == qlx::WM_DLG_ENDED)
            ++m_ended;
        else if ((note.code == qlx::WM_CFG_GETRESULT || note.code == qlx::WM_CFG_SETRESULT) &&
                 note.flag == 0)
            ++m_failures;
        m_changed.notify_all();
    }
    bool WaitConnected(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_connected > 0; });
    }
    bool WaitEnded(int count, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_ended >= count; });
    }
    int Failures()
    {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_connected = 0;
    int m_ended = 0;
    int m_failures = 0;
};

long CountEntries(const char* folder)
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

struct SSample {
    long descriptors = CountEntries("/proc/self/fd");
    long threads = CountEntries("/proc/self/task");
    long residentKb = ResidentKb();
};

} // namespace

int main(int argc, char** argv)
{
    const int perKind = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    const std::filesystem::path logFolder =
        std::filesystem::temp_directory_path() / "qlxbs-long-run-bench";
    std::filesystem::create_directories(logFolder);
    qlx::LogSetFolder(logFolder.string());
    qlx::LogInit("bench");

    CountingSink sink;
    qlx::CStationLink link(&sink);
    qlx::SerialSetTimings(link.Channel(), qlx::ShortenedLinkTimings());

    qlx::sim::SimOptions options; // family 2, version 2334: every gate open, 12 lines
    options.powerOnDelayMs = 10;
    options.replyDelayMs = 5;
    qlx::sim::SimStation station(options);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return 1;
    }
    if (qlx::SerialOpen(link.Channel(), station.DevicePath().c_str()) != 0 ||
        !sink.WaitConnected(kConnectWaitMs)) {
        std::fprintf(stderr, "the station did not log in\n");
        return 1;
    }
    std::printf("shortened link, %d read-backs and %d write-downs, alternating, each on a worker\n",
                perKind, perKind);
    std::printf("%10s %18s %14s %18s %10s\n", "dialogues", "descriptors (+)", "threads (+)",
                "resident kB (+)", "seconds");

    qlx::SBsSettings settings;
    const auto start = std::chrono::steady_clock::now();
    SSample last;
    const SSample first = last;
    for (int done = 0; done < 2 * perKind; ++done) {
        const bool readBack = done % 2 == 0;
        if (!readBack) {
            // What the page does before Set: the values it shows, changed.
            settings.channel = 2 + done % 89;
            settings.returnVolume = (done % 11) * 10;
        }
        const auto dialogue = [&link, &settings, readBack] {
            if (readBack)
                qlx::GetAllSettings(link, settings);
            else
                qlx::SetAllSettings(link, settings);
        };
        if (!qlx::StartWorker(dialogue) || !sink.WaitEnded(done + 1, kDialogueWaitMs) ||
            !qlx::WorkersWaitIdle(kDialogueWaitMs)) {
            std::fprintf(stderr, "dialogue %d did not end\n", done + 1);
            return 1;
        }
        if ((done + 1) % kReportEvery == 0) {
            station.ForgetReceived(); // the station's transcript is not the tool's memory
            const SSample now;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%10d %12ld (%+3ld) %8ld (%+3ld) %11ld (%+5ld) %10.0f\n", done + 1,
                        now.descriptors, now.descriptors - last.descriptors, now.threads,
                        now.threads - last.threads, now.residentKb,
                        now.residentKb - last.residentKb, seconds);
            std::fflush(stdout);
            last = now;
        }
    }
    std::printf("over the whole run: descriptors %+ld, threads %+ld, resident %+ld kB; "
                "failed dialogues: %d\n",
                last.descriptors - first.descriptors, last.threads - first.threads,
                last.residentKb - first.residentKb, sink.Failures());

    qlx::SerialClose(link.Channel());
    station.Stop();
    link.SetSink(nullptr);
    qlx::LogClose();
    std::filesystem::remove_all(logFolder);
    return sink.Failures() == 0 ? 0 : 1;
}
