// How a USB-serial adapter hands a station's burst to the computer: in
// frames. The adapter's chip holds the bytes it received from the line until
// its buffer fills or its latency timer runs out (16 ms by default on the
// common chips), so a burst that left the station in one piece reaches the
// port in pieces, cut anywhere, a few milliseconds apart.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qlx::sim
{

// The longest time between two frames of one burst: the common adapters'
// default latency timer.
inline constexpr int kSimFrameMaxMs = 16;

struct SimFrame {
    int afterMs = 0;   // after the previous frame (the first: after the burst left the station)
    std::string bytes; // at least one byte
};

// Cuts `burst` into frames: each frame comes 1 to kSimFrameMaxMs ms after the
// one before and carries 1 to all of the bytes still to come, chosen by
// `rng`. The frames' bytes together are `burst`; an empty burst has no
// frames. The same generator state gives the same frames on every platform.
std::vector<SimFrame> SimUsbFrames(const std::string& burst, std::mt19937& rng);

} // namespace qlx::sim
