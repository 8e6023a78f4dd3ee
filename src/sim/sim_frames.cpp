// The frames of a USB-serial adapter.
#include "sim/sim_frames.h"

namespace qlx::sim
{

namespace
{

// 1 to `most`, from the generator's raw output: std::uniform_int_distribution
// may differ between standard libraries, and a seed must replay a run
// everywhere.
int OneTo(std::mt19937& rng, size_t most)
{
    return static_cast<int>(rng() % most) + 1;
}

} // namespace

std::vector<SimFrame> SimUsbFrames(const std::string& burst, std::mt19937& rng)
{
    std::vector<SimFrame> frames;
    size_t done = 0;
    while (done < burst.size()) {
        SimFrame frame;
        frame.afterMs = OneTo(rng, kSimFrameMaxMs);
        const size_t length = static_cast<size_t>(OneTo(rng, burst.size() - done));
        frame.bytes = burst.substr(done, length);
        done += length;
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace qlx::sim
