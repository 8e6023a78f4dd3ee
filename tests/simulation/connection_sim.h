// A seeded simulation of a station's connections: the operator at the
// window (open, close, 读取, 设置 at any moment, edits, 载入配置, 导入,
// Escape) and a station that restarts, is swapped for another, has its cable
// pulled, answers late, in pieces, garbled or not at all, ignores sets and
// holds values out of range. The real connection, dialogues and page models
// run in virtual time; after every event the run checks:
//
// - a set line reaches the station only with values read from that station
//   in its current start-up, or typed or loaded by the operator after that
//   read;
// - nothing says success when the station does not hold what was written: a
//   read-back that succeeds shows what the station holds, a write-down that
//   succeeds left its values in the station (unless it ignores sets, which
//   only a verify can tell), a verify that passes found them there;
// - every dialogue ends, and the page is usable afterwards.
//
// One seed decides everything: the same seed replays the same run.
#pragma once

#include "link/timings.h"

#include <cstdint>
#include <map>
#include <string>

namespace qlx::simtest
{

struct SSimOptions {
    int episodes = 20;    // a plugged station, opened, used, closed
    SLinkTimings timings; // the link's standard timings: virtual time costs nothing
    bool keepFiles = false;
};

struct SSimResult {
    bool ok = true;
    std::string failure; // the first check that failed, in words
    std::string trace;   // the events that led to it
    uint64_t connections = 0;
    int episodes = 0;
    int64_t virtualMs = 0;
    // How often each kind of thing happened (for the summary).
    std::map<std::string, int> counts;
};

SSimResult RunConnectionSim(uint64_t seed, const SSimOptions& options = {});

} // namespace qlx::simtest
