// How long a command line takes on the line against what its pacing says it
// costs: every byte followed by the pause the station needs.
#include "bench_pty.h"
#include "link/serial.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main()
{
    constexpr int kRuns = 5;
    const char* const line = "set 4 12 and padding"; // 20 bytes, as a long command
    qlx::bench::BenchPty pty;
    qlx::CSerialChannel channel;
    if (qlx::SerialOpen(channel, pty.DevicePath().c_str()) != 0) {
        std::printf("cannot open %s\n", pty.DevicePath().c_str());
        return 1;
    }
    const qlx::SLinkTimings t = qlx::SerialTimings(channel);
    const double expectedMs = static_cast<double>(std::strlen(line)) * t.bytePauseMs;
    double worst = 0.0;
    for (int run = 0; run < kRuns; ++run) {
        std::thread station([&] { pty.Drain(std::strlen(line), 1000); });
        const auto start = std::chrono::steady_clock::now();
        const int r = qlx::SerialWrite(channel, line);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        station.join();
        std::printf("  run %d: %.1f ms (result %d), ratio %.4f\n", run + 1, ms, r, ms / expectedMs);
        worst = std::max(worst, ms / expectedMs);
    }
    qlx::SerialClose(channel);
    std::printf("SerialWrite of a 20-byte line / (20 x %d ms): worst %.4f (target at most 1.05)\n",
                t.bytePauseMs, worst);
    return 0;
}
