// Exit status of qlxbs-cli: scripts that set up many stations branch on it.
#pragma once

namespace qlx::cli
{

enum EExitCode : int {
    kExitOk = 0,            // the command did what it was asked
    kExitFailed = 1,        // a dialogue failed, a verify found a difference, a script pair failed
    kExitUsage = 2,         // bad argument, unknown setting, value out of range: nothing was sent
    kExitPort = 3,          // the port could not be opened (or went away before the login)
    kExitNoLogin = 4,       // the station did not log in within the wait
    kExitInterrupted = 130, // stopped by Ctrl-C while waiting for the station
};

} // namespace qlx::cli
