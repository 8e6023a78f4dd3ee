// Thousands of simulated connections, each from a seed, with the checks of
// connection_sim.h after every event. A failure prints its seed and the
// events that led to it; QLXBS_SIM_SEED=<seed> replays that one seed.
#include "connection_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace qlx::simtest
{
namespace
{

// Enough seeds for a few thousand connections; the test stops early once
// this many have run.
constexpr uint64_t kConnections = 3000;
constexpr uint64_t kFirstSeed = 1;
// Bounds the sweep when runs open few connections. Seeds run from 1 to 2000 at most, so the six
// found cases from 100000 up lie outside it and are replayed only by the parameterised test below.
constexpr uint64_t kMaxSeeds = 2000;

// The replay line carries the seed alone, so it repeats the failed run only while the callers here
// use the default options, as the replay branch does. Give a caller other options and the printed
// command would run something else.
std::string Describe(uint64_t seed, const SSimResult& result)
{
    std::string text = "seed " + std::to_string(seed) + ": " + result.failure +
                       "\nreplay: QLXBS_SIM_SEED=" + std::to_string(seed) +
                       " connection_sim_tests\nthe events before it:\n" + result.trace;
    return text;
}

TEST(ConnectionSimulation, NoValueCrossesAStationsStartUp)
{
    // Replaces the whole sweep with one run and prints its trace even when it passes. The found
    // cases below do not look at this variable and still run unless filtered out.
    if (const char* one = std::getenv("QLXBS_SIM_SEED")) {
        // Text that does not start with a number gives 0, a seed the sweep never uses, and runs
        // without complaint.
        const uint64_t seed = std::strtoull(one, nullptr, 10);
        const SSimResult result = RunConnectionSim(seed);
        std::cout << "seed " << seed << ": " << result.connections << " connections, "
                  << result.virtualMs / 1000 << " s simulated\n"
                  << result.trace;
        EXPECT_TRUE(result.ok) << Describe(seed, result);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    uint64_t connections = 0;
    std::map<std::string, int> counts;
    uint64_t seed = kFirstSeed;
    // The total is checked only between runs, so it may pass the target: at 2990, a run that opens
    // 20 ends the sweep at 3010.
    for (; seed < kFirstSeed + kMaxSeeds && connections < kConnections; ++seed) {
        const SSimResult result = RunConnectionSim(seed);
        connections += result.connections;
        for (const auto& [what, n] : result.counts)
            counts[what] += n;
        // Leaves the test at the first failing seed, so neither later seeds nor the summary below
        // follow it.
        ASSERT_TRUE(result.ok) << Describe(seed, result);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The loop has already stepped past the last seed run: if seed 150 reached the target, seed is
    // 151 here.
    std::cout << connections << " connections from seeds " << kFirstSeed << " to " << seed - 1
              << " in " << seconds << " s (" << connections / seconds << " a second)\n";
    for (const auto& [what, n] : counts)
        std::cout << "  " << what << ": " << n << "\n";
}

// Seeds that once found a fault, with what it was. Each replays its run and
// must pass.
struct SFoundCase {
    uint64_t seed;
    const char* found;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SFoundCase. Without it the parameter is printed as raw bytes, a pointer among them.
void PrintTo(const SFoundCase& c, std::ostream* out)
{
    *out << "seed " << c.seed;
}

class FoundBySimulation : public ::testing::TestWithParam<SFoundCase>
{
};

// A seed stands for its old fault only while the simulation turns it into the same events. After a
// change there, a pass may no longer cover what the text describes.
TEST_P(FoundBySimulation, StaysMended)
{
    const SFoundCase& c = GetParam();
    const SSimResult result = RunConnectionSim(c.seed);
    EXPECT_TRUE(result.ok) << "once found: " << c.found << "\n" << Describe(c.seed, result);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FoundBySimulation,
    ::testing::Values(
        SFoundCase{1, "an answer split in two: the rest was the next line's answer (power level "
                      "read as 0, the station held 1)"},
        SFoundCase{12, "with the write-down's connection unchecked, a set line reached the "
                       "station's next start-up with the values of the one before"},
        SFoundCase{100016, "without the wait for a quiet line after a step that took no value, "
                           "echo cancellation was read off from the next line's answer"},
        SFoundCase{100019, "the wait for a quiet line ended while the rest of a cut answer was "
                           "still inside a read cycle: the next step took it"},
        SFoundCase{100258, "a read-back queued behind another on the page's record unmarked the "
                           "settings that one read: a value it never read counted as read"},
        SFoundCase{100336, "a late answer to a read-back that gave up was taken by the next "
                           "read-back's first line, and that one's own late answer by its "
                           "ninth (the GPIO mode read as the channel)"},
        SFoundCase{100361, "a station swapped in right after a production write: the verify "
                           "read the new station and compared it with what the old one took"},
        SFoundCase{100000, "with a partly written red station's channel given back, the next "
                           "station of the run was written the same channel"}),
    [](const ::testing::TestParamInfo<SFoundCase>& info) {
        // Test names must be unique and hold only letters, digits and underscores, so list each
        // seed once. Seed 12 becomes Seeds/FoundBySimulation.StaysMended/Seed12, which a filter
        // can pick wherever it stands in the list.
        return "Seed" + std::to_string(info.param.seed);
    });

} // namespace
} // namespace qlx::simtest
