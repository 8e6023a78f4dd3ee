// qlxbs-station-sim: a simulated base station on a pseudo-terminal.
//
// Prints the port to open on stdout, then every line the station receives,
// with its time, on stderr, until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "sim/sim_args.h"
#include "sim/sim_station.h"

namespace
{

// How often the program looks for new lines to show.
constexpr long kShowEveryMs = 50;

std::string Printable(const std::string& line)
{
    std::string out;
    for (unsigned char c : line) {
        char hex[8];
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == 27)
            out += "\\e";
        else if (c < 32 || c >= 127) {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qlx::sim::SimOptions options;
    std::string error;
    switch (qlx::sim::ParseSimArgs(argc, argv, &options, &error)) {
    case qlx::sim::EArgs::Help:
        std::printf("Usage: %s [options]\n"
                    "A simulated base station on a pseudo-terminal. Prints the port to open,\n"
                    "then each line it receives (on stderr). Powers on when a program opens\n"
                    "the port; runs until interrupted.\n\n%s",
                    argv[0], qlx::sim::SimArgsHelp());
        return 0;
    case qlx::sim::EArgs::Error:
        std::fprintf(stderr, "%s: %s (try --help)\n", argv[0], error.c_str());
        return 2;
    case qlx::sim::EArgs::Run:
        break;
    }

    // Block the stop signals before the station's thread starts, so that only
    // the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    qlx::sim::SimStation station(options);
    if (!station.Start(&error)) {
        std::fprintf(stderr, "%s: cannot make the port: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::printf("%s\n", station.DevicePath().c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "%s station, version %s, on %s\n", qlx::sim::SimFamilyName(options.family),
                 options.version.c_str(), station.DevicePath().c_str());

    auto started = std::chrono::steady_clock::now();
    size_t shown = 0;
    timespec every{0, kShowEveryMs * 1000000L};
    while (sigtimedwait(&stopSignals, nullptr, &every) < 0) {
        std::vector<qlx::sim::SimLine> lines = station.ReceivedLines();
        for (; shown < lines.size(); ++shown) {
            double s = std::chrono::duration<double>(lines[shown].at - started).count();
            std::fprintf(stderr, "[%9.3f] %s\n", s, Printable(lines[shown].text).c_str());
        }
    }
    station.Stop();
    return 0;
}
