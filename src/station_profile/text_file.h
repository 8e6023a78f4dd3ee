// A file's bytes, for the parsers of this folder: they take text, the files
// are read at the edge.
#pragma once

#include "station_profile/problem.h"

#include <string>

namespace qlx::profile
{

// Reads the whole file at `path` (UTF-8) into `text`. Returns kCannotRead
// with the system's text when it cannot be read.
SProblem ReadTextFile(const std::string& path, std::string* text);

} // namespace qlx::profile
