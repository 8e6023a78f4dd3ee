// The simulated station's command interpreter: one command line in, the
// station's answer out. Pure functions, used by the station's thread.
#pragma once

#include <optional>
#include <string>

#include "protocol/settings_table.h"
#include "sim/sim_station.h"

namespace qlx::sim
{

// The banner of a family ("QLX-BS startup version "), without version.
const char* SimBanner(int family);

// Where the station keeps a setting's value.
int* SimValueSlot(SimValues& values, ESetting setting);

// The exact 20-byte login line the station accepts for its version.
std::string SimLoginLine(const std::string& version);

// The station parameter a command line addresses ("get 31", "set 31 50" give
// 31), or nullopt when the line is neither a get nor a set.
std::optional<int> SimCommandParam(const std::string& line);

// Answers one command line of a logged-in session (line feed and carriage
// return removed). A set stores its value in `values` unless `keepValue` is
// true (the station acknowledges but ignores it). The answer ends in "\r\n".
std::string SimAnswer(const std::string& line, SimValues& values, bool keepValue);

} // namespace qlx::sim
