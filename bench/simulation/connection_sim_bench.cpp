// The long run of the connection simulation: seeds one after another for as
// long as asked (default 60 s), printing connections a second and, on the
// first failure, its seed and the events before it.
//
//   bench_connection_sim [SECONDS] [FIRST_SEED]
#include "connection_sim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    using Clock = std::chrono::steady_clock;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    const auto started = Clock::now();
    uint64_t connections = 0;
    int64_t simulatedMs = 0;
    std::map<std::string, int> counts;
    uint64_t seed = first;
    for (;; ++seed) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (elapsed >= seconds)
            break;
        const qlx::simtest::SSimResult result = qlx::simtest::RunConnectionSim(seed);
        connections += result.connections;
        simulatedMs += result.virtualMs;
        for (const auto& [what, n] : result.counts)
            counts[what] += n;
        if (!result.ok) {
            std::printf("seed %llu FAILED: %s\nthe events before it:\n%s",
                        static_cast<unsigned long long>(seed), result.failure.c_str(),
                        result.trace.c_str());
            return 1;
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("connection simulation: seeds %llu to %llu, %llu connections in %.1f s: %.0f "
                "connections a second (%.1f hours of station time simulated)\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(seed - 1),
                static_cast<unsigned long long>(connections), elapsed, connections / elapsed,
                simulatedMs / 3.6e6);
    for (const auto& [what, n] : counts)
        std::printf("  %-28s %d\n", what.c_str(), n);
    return 0;
}
