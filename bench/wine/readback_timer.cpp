// The Windows half of the read-back benchmark under Wine: opens the port
// (COM5 unless named), waits for the station's login, times one full
// read-back at the standard link timings and prints
//   readback_ms <wall> result <result>
// Usage: bench_readback_timer.exe [PORT]
#include "diag/log.h"
#include "link/serial.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "support/connected_sink.h"

#include <chrono>
#include <cstdio>

using qlx::bench::ConnectedSink;

int main(int argc, char** argv)
{
    const char* port = argc > 1 ? argv[1] : "COM5";
    qlx::LogInit("bench");
    ConnectedSink sink;
    qlx::CStationLink link(&sink);
    if (const int r = qlx::SerialOpen(link.Channel(), port); r != 0) {
        std::fprintf(stderr, "cannot open %s: %d %s\n", port, r,
                     qlx::PortFailureText(qlx::SerialLastFailure(link.Channel())).c_str());
        return 1;
    }
    if (!sink.Wait(30000)) {
        std::fprintf(stderr, "the station did not log in\n");
        return 1;
    }
    qlx::SBsSettings settings;
    const auto start = std::chrono::steady_clock::now();
    const int result = qlx::GetAllSettings(link, settings);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("readback_ms %.0f result %d\n", wall, result);
    std::fflush(stdout);
    qlx::SerialClose(link.Channel());
    link.SetSink(nullptr);
    qlx::LogClose();
    return result == 0 ? 0 : 1;
}
