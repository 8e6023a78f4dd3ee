// The commands of qlxbs-cli. Each returns the process's exit status
// (EExitCode). The caller has opened the log; the commands open the port.
#pragma once

#include "cli/settings_report.h"
#include "cli/station_session.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx::cli
{

// `ports`: the serial ports that can be opened now.
int RunPorts(bool json);

struct SReadOptions {
    SConnectOptions connect;
    bool json = false;
};

// `read`: log in, read the station back, print its settings.
int RunRead(const SReadOptions& options);

struct SWriteOptions {
    SConnectOptions connect;
    std::string profilePath;              // --profile: JSON as `read --json` prints
    std::vector<std::string> assignments; // NAME=VALUE, applied after the profile
    bool verify = false;                  // read back again and compare
    bool json = false;                    // print the settings written as JSON
};

// What a write will change, checked in full before anything is opened.
struct SWritePlan {
    std::vector<SAssignment> changes; // profile first, then NAME=VALUE in order
    std::optional<int> profileFamily; // family the profile was read from
};

// Reads the profile and checks every value. Returns "" with `plan` filled, or
// a message naming what is wrong (the caller exits with kExitUsage).
std::string PrepareWrite(const SWriteOptions& options, SWritePlan* plan);

// `write`: log in, read back, apply the plan, write down, optionally verify.
int RunWrite(const SWriteOptions& options, const SWritePlan& plan);

struct SImportOptions {
    SConnectOptions connect;
    std::string scriptPath;
};

// `import`: log in, replay the script, print each pair's outcome.
int RunImport(const SImportOptions& options);

} // namespace qlx::cli
