// How close a full read-back, a full write-down and a write-down with its
// verify (the read-back that follows it) come to the line's own floor
// (support/line_floor.h: the paced bytes and the station's answer time, and
// the write-down's 100 ms pause), at the link's standard timings. Two
// stations: one that answers in one burst, and one behind a USB-serial
// adapter whose answers reach the port in frames 1 to 16 ms apart.
// Targets: a read-back and a write-down at most 1.15 x their floor, with
// either station.
//
// Beside each figure: the same figure before a take knew the answer it waits
// for, when every answer waited out the read cycle's 500 ms gap (measured on
// the 2-core build machine with this program, 3 runs).
//
// Usage: bench_protocol_dialogues [runs] [replyDelayMs]   (default 3 runs, 20 ms)
#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"
#include "support/connected_sink.h"
#include "support/line_floor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;
using qlx::bench::SLineFloor;

constexpr int kConnectWaitMs = 15000;
constexpr double kTarget = 1.15;
constexpr int kAdapterSeed = 1;

enum EDialogue { kReadBack, kWriteDown, kVerified, kDialogues };
const char* const kNames[kDialogues] = {"read-back", "write-down", "write-down with verify"};

// Before: mean wall time (ms) and mean ratio to the floor, per station and
// dialogue.
struct SBefore {
    double wallMs;
    double ratio;
};
const SBefore kBefore[2][kDialogues] = {
    {{9841, 2.24}, {11610, 1.87}, {21406, 2.02}},  // one burst
    {{10232, 2.14}, {11878, 1.82}, {22120, 1.96}}, // USB adapter
};

struct SFigure {
    double wallMs = 0;
    double floorMs = 0;
    double worstRatio = 0;
    int failures = 0;
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `dialogue` and adds its wall time and the floor of the lines it sent.
void Measure(qlx::sim::SimStation& station, SFigure& figure, double extraMs,
             const std::function<bool()>& dialogue)
{
    const std::size_t from = station.ReceivedLines().size();
    const Clock::time_point start = Clock::now();
    const bool ok = dialogue();
    const double wall = MsSince(start);
    SLineFloor floor = qlx::bench::FloorOf(station.ReceivedLines(), from);
    floor.extraMs = extraMs;
    figure.wallMs += wall;
    figure.floorMs += floor.Total();
    figure.worstRatio = std::max(figure.worstRatio, wall / floor.Total());
    figure.failures += ok ? 0 : 1;
}

bool RunStation(bool adapter, int runs, int replyDelayMs)
{
    qlx::bench::ConnectedSink sink;
    qlx::CStationLink link(&sink); // the standard link timings
    qlx::sim::SimOptions options;  // family 2, version 2334: every gate open, 12 lines
    options.replyDelayMs = replyDelayMs;
    if (adapter)
        options.usbAdapterSeed = kAdapterSeed;
    qlx::sim::SimStation station(options);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return false;
    }
    if (qlx::SerialOpen(link.Channel(), station.DevicePath().c_str()) != 0 ||
        !sink.Wait(kConnectWaitMs)) {
        std::fprintf(stderr, "the station did not log in\n");
        return false;
    }
    const double pauseMs = qlx::SLinkTimings{}.writeDownPauseMs;
    SFigure figures[kDialogues];
    for (int run = 0; run < runs; ++run) {
        qlx::SBsSettings read;
        Measure(station, figures[kReadBack], 0,
                [&] { return qlx::GetAllSettings(link, read) == 0; });
        qlx::SBsSettings written = read;
        written.channel = 10 + run % 2;
        written.password = 123456789 - run;
        Measure(station, figures[kWriteDown], pauseMs,
                [&] { return qlx::SetAllSettings(link, written) == 0; });
        written.channel = 20 + run % 2;
        Measure(station, figures[kVerified], pauseMs, [&] {
            qlx::SBsSettings back;
            return qlx::SetAllSettings(link, written) == 0 &&
                   qlx::GetAllSettings(link, back) == 0 && back.channel == written.channel &&
                   back.password == written.password;
        });
    }
    qlx::SerialClose(link.Channel());
    station.Stop();
    link.SetSink(nullptr);

    std::printf("%s\n", adapter ? "station behind a USB-serial adapter (frames 1 to 16 ms apart)"
                                : "station answering in one burst");
    for (int d = 0; d < kDialogues; ++d) {
        const SFigure& f = figures[d];
        const SBefore& before = kBefore[adapter ? 1 : 0][d];
        std::printf("  %-24s wall %6.0f ms  floor %6.0f ms  ratio %.3f (worst %.3f)%s"
                    "   before: %6.0f ms, ratio %.2f\n",
                    kNames[d], f.wallMs / runs, f.floorMs / runs, f.wallMs / f.floorMs,
                    f.worstRatio, f.failures != 0 ? "  FAILED" : "", before.wallMs, before.ratio);
    }
    bool ok = true;
    for (const SFigure& f : figures)
        ok = ok && f.failures == 0;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int replyDelayMs = argc > 2 ? std::atoi(argv[2]) : 20;

    const std::filesystem::path logFolder =
        std::filesystem::temp_directory_path() / "qlxbs-dialogue-bench";
    std::filesystem::create_directories(logFolder);
    qlx::LogSetFolder(logFolder.string());
    qlx::LogInit("bench");

    std::printf("standard link timings, station reply delay %d ms, %d runs; wall and floor are "
                "means\n",
                replyDelayMs, runs);
    const bool burst = RunStation(false, runs, replyDelayMs);
    const bool adapter = RunStation(true, runs, replyDelayMs);
    std::printf("target: read-back and write-down at most %.2f x their floor\n", kTarget);

    qlx::LogClose();
    std::filesystem::remove_all(logFolder);
    return burst && adapter ? 0 : 1;
}
