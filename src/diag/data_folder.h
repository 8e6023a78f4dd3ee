// Where the programs find their read-only data (switcher catalogues, the
// example script): next to the program, in the share folder of the prefix the
// program was installed into, wherever that prefix now is, and last in the
// data folder chosen when the build was configured.
#pragma once

#include <string>
#include <vector>

namespace qlx
{

// The folders looked in, in order, each with a trailing '/': the program's own
// folder, <program folder>/../share/qlxbs/, then the configured data folder.
// The first two are left out when the program's folder cannot be found.
std::vector<std::string> DataFolders();

// `relative` (such as "Config/TallyCfg-v3-KB330.txt") in the first of
// DataFolders() that holds it as a readable file; "" when none does.
std::string FindDataFile(const std::string& relative);

} // namespace qlx
