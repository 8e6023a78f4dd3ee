// A full read-back by a Windows program under Wine, through a COM port, at
// the link's standard timings, against the line's own floor
// (support/line_floor.h: the paced bytes and the station's answer times).
// Target: wall / floor <= 1.20. Beside it the figures from before a take
// knew the answer it waits for, when every answer waited out the read
// cycle's 500 ms gap (the 2-core build machine).
//
// The simulated station runs here on a pseudo-terminal, linked into the Wine
// prefix ($WINEPREFIX, else ~/.wine) as COM5; the Windows half
// (bench_readback_timer.exe) opens COM5, times the read-back and prints it.
//
// Usage: bench_wine_readback PATH/bench_readback_timer.exe [replyDelayMs] [--usb-adapter]
#include "sim/sim_station.h"
#include "support/line_floor.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

// Before: wall time (ms) and its ratio to the floor, with the station
// answering in one burst and behind a USB-serial adapter.
constexpr double kBeforeWallMs[2] = {11082, 11932};
constexpr double kBeforeRatio[2] = {2.52, 2.48};
constexpr double kTarget = 1.20;

std::string Prefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && prefix[0] != '\0')
        return prefix;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.wine";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s PATH/bench_readback_timer.exe [replyDelayMs] [--usb-adapter]\n",
                     argv[0]);
        return 2;
    }
    const std::string timer = argv[1];
    int replyDelayMs = 20;
    bool adapter = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--usb-adapter") == 0)
            adapter = true;
        else
            replyDelayMs = std::atoi(argv[i]);
    }

    qlx::sim::SimOptions options; // family 2, version 2334: every gate open
    options.inProcess = false;
    options.replyDelayMs = replyDelayMs;
    if (adapter)
        options.usbAdapterSeed = 1;
    qlx::sim::SimStation station(options);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path link = std::filesystem::path(Prefix()) / "dosdevices" / "com5";
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::create_symlink(station.DevicePath(), link);

    const std::string command = "wine '" + timer + "' COM5";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot run %s\n", command.c_str());
        return 1;
    }
    double wallMs = -1;
    int result = -1;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), line.size(), out) != nullptr)
        std::sscanf(line.data(), "readback_ms %lf result %d", &wallMs, &result);
    const int status = pclose(out);
    // The Wine server holds the port as its terminal: let it end before the
    // station's pseudo-terminal goes, or the hang-up makes it print its state.
    [[maybe_unused]] const int waited = std::system("wineserver -w");
    std::filesystem::remove(link, ignored);
    if (wallMs < 0 || status != 0) {
        std::fprintf(stderr, "the Windows half did not time a read-back (status %d)\n", status);
        return 1;
    }

    // The read-back's lines are those after the login line.
    const std::vector<qlx::sim::SimLine> lines = station.ReceivedLines();
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find(" admin ") != std::string::npos)
            from = i + 1;
    const qlx::bench::SLineFloor floor = qlx::bench::FloorOf(lines, from);
    std::printf("read-back under Wine through COM5%s: result %d, %d lines, %ld bytes\n",
                adapter ? ", station behind a USB-serial adapter" : "", result, floor.lines,
                floor.bytes);
    std::printf("  floor: paced bytes %.0f ms + station answers %.0f ms = %.0f ms\n",
                floor.pacingMs, floor.answerMs, floor.Total());
    std::printf("  wall %.0f ms, ratio wall/floor %.3f (target <= %.2f); before: %.0f ms, %.2f\n",
                wallMs, wallMs / floor.Total(), kTarget, kBeforeWallMs[adapter ? 1 : 0],
                kBeforeRatio[adapter ? 1 : 0]);
    return result == 0 ? 0 : 1;
}
