// How close a full read-back and a full write-down come to the time the link
// itself needs for the same lines and replies.
//
// For every line the station received during the dialogue the model counts:
//   bytes x 50 ms    the pacing after every byte written (the write itself ~0)
//   replyDelayMs     the station's own time from the line feed to its answer
//   500 ms           the inter-byte gap after the answer's last byte that ends
//                    the read cycle and hands the answer to the take
// and, for the write-down, the 100 ms pause before its success result. The
// ratio wall / model should stay at or below 1.05.
//
// Usage: bench_protocol_dialogues [replyDelayMs]   (default 20)
#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"
#include "support/connected_sink.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kConnectWaitMs = 15000;
const int kWriteDownPauseMs = qlx::SLinkTimings{}.writeDownPauseMs;

using qlx::bench::ConnectedSink;

struct SModel {
    int lines = 0;
    long bytes = 0;
    double pacingMs = 0;
    double replyMs = 0;
    double gapMs = 0;
    double pauseMs = 0;
    double Total() const { return pacingMs + replyMs + gapMs + pauseMs; }
};

SModel ModelOf(const std::vector<qlx::sim::SimLine>& lines, std::size_t from, int replyDelayMs,
               int pauseMs)
{
    const qlx::SLinkTimings t;
    SModel m;
    for (std::size_t i = from; i < lines.size(); ++i) {
        ++m.lines;
        m.bytes += static_cast<long>(lines[i].text.size());
        m.pacingMs += static_cast<double>(lines[i].text.size()) * t.bytePauseMs;
        m.replyMs += replyDelayMs;
        m.gapMs += t.interByteGapMs;
    }
    m.pauseMs = pauseMs;
    return m;
}

void Print(const char* name, double wallMs, const SModel& m, int result)
{
    std::printf("%s: result %d, %d lines, %ld bytes\n", name, result, m.lines, m.bytes);
    std::printf("  model: pacing %.0f ms + station replies %.0f ms + end of read cycle %.0f ms"
                " + pause %.0f ms = %.0f ms\n",
                m.pacingMs, m.replyMs, m.gapMs, m.pauseMs, m.Total());
    std::printf("  wall %.0f ms, ratio wall/model %.3f (target <= 1.05)\n", wallMs,
                wallMs / m.Total());
    // The 50 ms pause after a line's last byte runs while the station already
    // answers, so the link needs one pause less per line than the model counts.
    const double overlapped = m.Total() - static_cast<double>(m.lines) * 50.0;
    std::printf("  with the last pause of each line overlapping the answer: %.0f ms, ratio %.3f\n",
                overlapped, wallMs / overlapped);
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int replyDelayMs = argc > 1 ? std::atoi(argv[1]) : 20;

    const std::filesystem::path logFolder =
        std::filesystem::temp_directory_path() / "qlxbs-dialogue-bench";
    std::filesystem::create_directories(logFolder);
    qlx::LogSetFolder(logFolder.string());
    qlx::LogInit("bench");

    ConnectedSink sink;
    qlx::CStationLink link(&sink); // the standard link timings

    qlx::sim::SimOptions options; // family 2, version 2334: every gate open, 12 lines
    options.replyDelayMs = replyDelayMs;
    qlx::sim::SimStation station(options);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return 1;
    }
    if (qlx::SerialOpen(link.Channel(), station.DevicePath().c_str()) != 0 ||
        !sink.Wait(kConnectWaitMs)) {
        std::fprintf(stderr, "the station did not log in\n");
        return 1;
    }
    std::printf("standard link timings, station reply delay %d ms\n", replyDelayMs);

    qlx::SBsSettings settings;
    std::size_t from = station.ReceivedLines().size();
    Clock::time_point start = Clock::now();
    int result = qlx::GetAllSettings(link, settings);
    double wall = MsSince(start);
    Print("read-back", wall, ModelOf(station.ReceivedLines(), from, replyDelayMs, 0), result);

    settings.channel = 88;
    settings.password = 123456789;
    from = station.ReceivedLines().size();
    start = Clock::now();
    result = qlx::SetAllSettings(link, settings);
    wall = MsSince(start);
    Print("write-down", wall,
          ModelOf(station.ReceivedLines(), from, replyDelayMs, kWriteDownPauseMs), result);

    qlx::SerialClose(link.Channel());
    station.Stop();
    link.SetSink(nullptr);
    qlx::LogClose();
    std::filesystem::remove_all(logFolder);
    return 0;
}
