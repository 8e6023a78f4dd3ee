// A full read-back by a Windows program under Wine, through a COM port, at
// the link's standard timings, against the time the link implies: the same
// model as the dialogue benchmark (for every line the station received,
// bytes x 50 ms of pacing, the station's reply delay and the 500 ms gap that
// ends the read cycle). Target: wall / model <= 1.10.
//
// The simulated station runs here on a pseudo-terminal, linked into the Wine
// prefix ($WINEPREFIX, else ~/.wine) as COM5; the Windows half
// (bench_readback_timer.exe) opens COM5, times the read-back and prints it.
//
// Usage: bench_wine_readback PATH/bench_readback_timer.exe [replyDelayMs]
#include "link/timings.h"
#include "sim/sim_station.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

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
        std::fprintf(stderr, "usage: %s PATH/bench_readback_timer.exe [replyDelayMs]\n", argv[0]);
        return 2;
    }
    const std::string timer = argv[1];
    const int replyDelayMs = argc > 2 ? std::atoi(argv[2]) : 20;

    qlx::sim::SimOptions options; // family 2, version 2334: every gate open
    options.inProcess = false;
    options.replyDelayMs = replyDelayMs;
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
    const qlx::SLinkTimings t;
    long bytes = 0;
    double pacing = 0, replies = 0, gaps = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        bytes += static_cast<long>(lines[i].text.size());
        pacing += static_cast<double>(lines[i].text.size()) * t.bytePauseMs;
        replies += replyDelayMs;
        gaps += t.interByteGapMs;
    }
    const double model = pacing + replies + gaps;
    const auto count = lines.size() - from;
    std::printf("read-back under Wine through COM5: result %d, %zu lines, %ld bytes\n", result,
                count, bytes);
    std::printf("  model: pacing %.0f ms + station replies %.0f ms + end of read cycle %.0f ms"
                " = %.0f ms\n",
                pacing, replies, gaps, model);
    std::printf("  wall %.0f ms, ratio wall/model %.3f (target <= 1.10)\n", wallMs, wallMs / model);
    return result == 0 ? 0 : 1;
}
