// Which line the link, dialogue and import tests run over: a pseudo-terminal
// (the default where there are pseudo-terminals) or an in-process line
// (QLXBS_TEST_LINE=inproc, and always where there are no pseudo-terminals).
// ctest runs those tests once over each line the platform has.
#pragma once

#include "sim/sim_station.h"

#include <cstdlib>
#include <string>

namespace qlx::test
{

inline bool TestLineInProcess()
{
    const char* line = std::getenv("QLXBS_TEST_LINE");
    return !sim::SimPtyAvailable() || (line != nullptr && std::string(line) == "inproc");
}

} // namespace qlx::test
