// The quiet times inside one answer as the tool's side of the line sees them,
// against the settle time after which a take that knows its answer returns
// (SLinkTimings::answerSettleMs). The simulated station answers through a
// USB-serial adapter: its answers come in frames up to 16 ms apart (the common
// chips' default latency timer), and the scheduling of both sides adds its
// own delay. Reads the station's pseudo-terminal as the link does (poll, then
// read what is there) and prints the longest quiet time inside an answer,
// with spinning threads beside it when asked, as on a busy machine.
// Target: the settle time well above the longest quiet time seen.
//
// Usage: bench_link_frame_gaps [answers] [spinning threads]   (default 600, 0)
#include "link/timings.h"
#include "sim/sim_replies.h"
#include "sim/sim_station.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

const char* const kCommands[] = {"get 4\n",  "get 1\n",  "get 12\n", "get 27\n",
                                 "get 23\n", "get 18\n", "get 19\n", "get 14\n",
                                 "get 15\n", "get 31\n", "get 32\n", "get 110\n"};

// Reads until `text` ends with `end` or `timeoutMs` pass without a byte; the
// time of every read lands in `reads`.
bool ReadUntil(int fd, std::string& text, const std::string& end, int timeoutMs,
               std::vector<Clock::time_point>* reads)
{
    for (;;) {
        if (text.size() >= end.size() &&
            text.compare(text.size() - end.size(), end.size(), end) == 0)
            return true;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        if (reads != nullptr)
            reads->push_back(Clock::now());
        text.append(buf, static_cast<size_t>(n));
    }
}

void Write(int fd, const std::string& text)
{
    for (char c : text) {
        while (write(fd, &c, 1) != 1) {
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int answers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int spinners = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;

    qlx::sim::SimOptions options;
    options.inProcess = false;
    options.powerOnDelayMs = 50;
    options.usbAdapterSeed = 1;
    qlx::sim::SimStation station(options);
    std::string error;
    if (!station.Start(&error)) {
        std::fprintf(stderr, "station: %s\n", error.c_str());
        return 1;
    }
    const int fd = open(station.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        std::fprintf(stderr, "cannot open %s\n", station.DevicePath().c_str());
        return 1;
    }
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    std::string text;
    if (!ReadUntil(fd, text, "(build 18)\r\n", 5000, nullptr)) {
        std::fprintf(stderr, "no banner\n");
        return 1;
    }
    Write(fd, qlx::sim::SimLoginLine(options.version));
    text.clear();
    if (!ReadUntil(fd, text, "Enter system mode\r\n", 5000, nullptr)) {
        std::fprintf(stderr, "no login\n");
        return 1;
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < spinners; ++i)
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });

    std::vector<double> gaps;
    long reads = 0;
    int cut = 0;
    for (int i = 0; i < answers; ++i) {
        Write(fd, kCommands[i % std::size(kCommands)]);
        std::vector<Clock::time_point> at;
        text.clear();
        if (!ReadUntil(fd, text, "\r\n", 2000, &at)) {
            std::fprintf(stderr, "answer %d did not come\n", i + 1);
            break;
        }
        reads += static_cast<long>(at.size());
        cut += at.size() > 1 ? 1 : 0;
        for (size_t k = 1; k < at.size(); ++k)
            gaps.push_back(std::chrono::duration<double, std::milli>(at[k] - at[k - 1]).count());
    }
    stop = true;
    for (std::thread& t : load)
        t.join();
    close(fd);

    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) {
        return gaps.empty() ? 0.0
                            : gaps[static_cast<size_t>(q * static_cast<double>(gaps.size() - 1))];
    };
    const int settle = qlx::SLinkTimings{}.answerSettleMs;
    std::printf("%d answers through a USB adapter (frames 1 to 16 ms apart), %d spinning threads\n",
                answers, spinners);
    std::printf("  reads per answer %.2f, answers in more than one read %d\n",
                static_cast<double>(reads) / answers, cut);
    std::printf("  quiet time inside an answer: median %.1f ms, 99%% %.1f ms, longest %.1f ms\n",
                at(0.5), at(0.99), gaps.empty() ? 0.0 : gaps.back());
    std::printf("  settle time %d ms: %.1f ms above the longest (target: well above)\n", settle,
                settle - (gaps.empty() ? 0.0 : gaps.back()));
    return 0;
}
