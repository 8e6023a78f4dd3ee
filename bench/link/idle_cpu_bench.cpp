// CPU time the open channel costs while the station is silent: the receive
// thread should sleep in its waits, not poll the line.
#include "bench_pty.h"
#include "link/serial.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace
{

// Sums the CPU time of all threads in the process, so a receive thread's work counts even while
// main sleeps; 1 s and 500000000 ns give 1.5.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main()
{
    constexpr int kSeconds = 10;
    qlx::bench::BenchPty pty;
    qlx::CSerialChannel channel;
    if (qlx::SerialOpen(channel, pty.DevicePath().c_str()) != 0) {
        std::printf("cannot open %s\n", pty.DevicePath().c_str());
        return 1;
    }
    // The baselines are taken after the port is open, so the cost of opening it stays out of the
    // figures.
    const qlx::SSerialRxStats before = qlx::SerialRxStats(channel);
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const double cpu = CpuSeconds() - cpu0;
    // The measured time is the divisor because sleep_for may last longer than asked.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const qlx::SSerialRxStats after = qlx::SerialRxStats(channel);
    qlx::SerialClose(channel);

    // For example, 0.05 s of CPU over 10 s of wall time prints 0.5 %.
    std::printf("idle open port, %d s: process CPU %.4f %% of one core (target below 0.5 %%)\n",
                kSeconds, 100.0 * cpu / wall);
    std::printf("  read cycles %.2f/s, waits %.2f/s\n",
                static_cast<double>(after.cycles - before.cycles) / wall,
                static_cast<double>(after.waits - before.waits) / wall);
    return 0;
}
