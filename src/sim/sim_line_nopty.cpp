// Where there are no pseudo-terminals (Windows) the station sits on an
// in-process line only.
#include "sim/sim_line.h"

namespace qlx::sim
{

std::unique_ptr<ISimLine> OpenPtyLine(std::string* error)
{
    if (error != nullptr)
        *error = "this system has no pseudo-terminals";
    return nullptr;
}

std::unique_ptr<ISimLine> OpenPtyLineOn(int, const std::string&, std::string* error)
{
    if (error != nullptr)
        *error = "this system has no pseudo-terminals";
    return nullptr;
}

bool SimPtyAvailable()
{
    return false;
}

} // namespace qlx::sim
