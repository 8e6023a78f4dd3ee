// A USB-serial adapter's frames, as the simulated station cuts its answers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/sim_frames.h"

namespace qlx::sim
{
namespace
{

std::string Joined(const std::vector<SimFrame>& frames)
{
    // The order of the frames counts, not just their bytes: a swapped pair of frames would give a
    // string that differs from the burst.
    std::string bytes;
    for (const SimFrame& frame : frames)
        bytes += frame.bytes;
    return bytes;
}

TEST(SimUsbFrames, FramesCarryTheWholeBurstOneToSixteenMillisecondsApart)
{
    // The empty burst is the case where no frames are right; the check on `frames.empty()` covers
    // both directions.
    const std::string bursts[] = {"", "x", "channel is 12\r\n", std::string(300, 'b')};
    for (const std::string& burst : bursts) {
        for (unsigned seed = 0; seed < 50; ++seed) {
            SCOPED_TRACE("burst of " + std::to_string(burst.size()) + ", seed " +
                         std::to_string(seed));
            std::mt19937 rng(seed);
            const std::vector<SimFrame> frames = SimUsbFrames(burst, rng);
            EXPECT_EQ(Joined(frames), burst);
            EXPECT_EQ(frames.empty(), burst.empty());
            for (const SimFrame& frame : frames) {
                EXPECT_FALSE(frame.bytes.empty());
                EXPECT_GE(frame.afterMs, 1);
                EXPECT_LE(frame.afterMs, kSimFrameMaxMs);
            }
        }
    }
}

TEST(SimUsbFrames, ASeedRepeatsItsFramesAndTheSeedsCutAtEveryByte)
{
    const std::string burst = "is 5\r\n";
    std::set<size_t> firstLengths;
    std::set<int> gaps;
    for (unsigned seed = 0; seed < 400; ++seed) {
        // Two generators from one seed, since a call draws from the generator it is given: with a
        // shared one the second call would go on from where the first stopped.
        std::mt19937 one(seed);
        std::mt19937 again(seed);
        const std::vector<SimFrame> frames = SimUsbFrames(burst, one);
        const std::vector<SimFrame> repeated = SimUsbFrames(burst, again);
        // An assertion, because the loop below indexes `repeated` by the length of `frames`.
        ASSERT_EQ(frames.size(), repeated.size()) << "seed " << seed;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].bytes, repeated[i].bytes);
            EXPECT_EQ(frames[i].afterMs, repeated[i].afterMs);
            gaps.insert(frames[i].afterMs);
        }
        firstLengths.insert(frames.front().bytes.size());
    }
    // The burst is 6 bytes, so the first frame must take lengths 1 to 6 over the 400 seeds, 6
    // being the burst uncut.
    EXPECT_EQ(firstLengths.size(), burst.size()) << "some cut of the burst never comes";
    EXPECT_EQ(gaps.size(), static_cast<size_t>(kSimFrameMaxMs))
        << "some frame interval never comes";
}

} // namespace
} // namespace qlx::sim
