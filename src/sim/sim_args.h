// Command-line options of the simulated station, shared by the station
// program and the connection demonstration.
#pragma once

#include <string>

#include "sim/sim_station.h"

namespace qlx::sim
{

enum class EArgs { Run, Help, Error };

// Reads the station options from argv[1..]. Returns Help for --help, Error with
// a one-line reason in *error for anything it does not understand.
EArgs ParseSimArgs(int argc, char** argv, SimOptions* options, std::string* error);

// The option lines for --help.
const char* SimArgsHelp();

// "QLX-BS" for family 2, and so on.
const char* SimFamilyName(int family);

} // namespace qlx::sim
