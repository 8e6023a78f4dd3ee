// How long a dialogue waits for a reply after the station's last byte,
// against the inter-byte gap that ends a read cycle: the take should return
// as soon as the gap has passed, not at the end of the cycle or the wait.
#include "bench_pty.h"
#include "link/serial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

int main()
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRuns = 5;
    constexpr int kAnswerAfterMs = 200; // the station answers while the take waits
    qlx::bench::BenchPty pty;
    qlx::CSerialChannel channel;
    if (qlx::SerialOpen(channel, pty.DevicePath().c_str()) != 0) {
        std::printf("cannot open %s\n", pty.DevicePath().c_str());
        return 1;
    }
    const qlx::SLinkTimings t = qlx::SerialTimings(channel);
    double worst = 0.0;
    for (int run = 0; run < kRuns; ++run) {
        Clock::time_point lastByte;
        std::thread station([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerAfterMs));
            pty.Send("channel = 12\r\nOK\r\n");
            lastByte = Clock::now();
        });
        char reply[qlx::kSerialBufferSize];
        const int r = qlx::SerialRead(channel, reply, qlx::kSerialBufferSize - 1);
        const auto returned = Clock::now();
        station.join();
        const double ms = std::chrono::duration<double, std::milli>(returned - lastByte).count();
        std::printf("  run %d: %.1f ms after the last byte (result %d), ratio %.4f\n", run + 1, ms,
                    r, ms / t.interByteGapMs);
        worst = std::max(worst, ms / t.interByteGapMs);
    }
    qlx::SerialClose(channel);
    std::printf("take after a reply / %d ms gap: worst %.4f (target at most 1.05)\n",
                t.interByteGapMs, worst);
    return 0;
}
