// The line's own floor under a dialogue: what the link cannot do faster
// however quickly it hands answers over. For every line the station received:
// its bytes paced at the link's standard pause (the station's command
// interpreter needs them no faster), and the station's time from the line
// feed to the last byte of its answer. The benchmarks print their wall time
// against it. The answer comes while the pause after the line's last byte
// runs, so a dialogue can end a little under its floor.
#pragma once

#include "link/timings.h"
#include "sim/sim_station.h"

#include <cstdio>
#include <vector>

namespace qlx::bench
{

struct SLineFloor {
    int lines = 0;
    long bytes = 0;
    double pacingMs = 0;
    double answerMs = 0;
    double extraMs = 0; // what else the dialogue must wait (the write-down's pause)
    double Total() const { return pacingMs + answerMs + extraMs; }
};

// The floor of the station's lines [from, to).
inline SLineFloor FloorOf(const std::vector<sim::SimLine>& lines, std::size_t from,
                          std::size_t to = static_cast<std::size_t>(-1))
{
    const SLinkTimings t;
    SLineFloor f;
    for (std::size_t i = from; i < lines.size() && i < to; ++i) {
        ++f.lines;
        f.bytes += static_cast<long>(lines[i].text.size());
        f.pacingMs += static_cast<double>(lines[i].text.size()) * t.bytePauseMs;
        f.answerMs += lines[i].answerMs;
    }
    return f;
}

inline SLineFloor operator+(SLineFloor a, const SLineFloor& b)
{
    a.lines += b.lines;
    a.bytes += b.bytes;
    a.pacingMs += b.pacingMs;
    a.answerMs += b.answerMs;
    a.extraMs += b.extraMs;
    return a;
}

} // namespace qlx::bench
