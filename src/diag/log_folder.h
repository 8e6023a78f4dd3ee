// Where the log file goes. Not for use outside src/diag.
#pragma once

#include <string>

namespace qlx::detail
{

// The log folder, created when missing: `override` when it is not empty,
// otherwise "log" in `programFolder` (with its trailing separator) when that
// can be created and written and the program is not an installed one,
// otherwise the per-user folder (UserLogFolder). No trailing separator.
std::string ResolveLogFolder(const std::string& override, const std::string& programFolder);

} // namespace qlx::detail
