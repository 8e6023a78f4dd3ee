// `qlxbs-cli import`: log in, replay a configuration script, print each
// pair's outcome.
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "protocol/script_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace qlx::cli
{

int RunImport(const SImportOptions& options)
{
    // A script that cannot be read is found out before the technician powers
    // a station on for nothing.
    const std::string& path = options.scriptPath;
    if (path.empty() || path.size() > static_cast<size_t>(kScriptPathMax)) {
        ConsoleMessage("文件无法打开: the script path is empty or longer than " +
                       std::to_string(kScriptPathMax) + " bytes.");
        return kExitFailed;
    }
    // Only asked, not opened: a script given through a pipe (<(...) or a
    // named pipe) must still hold its lines when the replay reads it.
    struct stat info {
    };
    if (stat(path.c_str(), &info) != 0 || access(path.c_str(), R_OK) != 0) {
        ConsoleMessage("文件无法打开: cannot open the script '" + path +
                       "': " + std::strerror(errno));
        return kExitFailed;
    }
    if (S_ISDIR(info.st_mode)) {
        ConsoleMessage("文件无法打开: '" + path + "' is a folder, not a script.");
        return kExitFailed;
    }

    CStationSession session;
    if (int result = session.Connect(options.connect); result != kExitOk)
        return result;
    int outcome = session.Import(path);
    int pairs = session.Sink().ImportPairs();
    int failed = session.Sink().ImportFailures();
    session.Close();
    if (outcome < 0) {
        ConsoleMessage("The script could not be opened or is malformed; the replay stopped after " +
                       std::to_string(pairs) + " pair(s).");
        return kExitFailed;
    }
    ConsoleMessage("Script replayed: " + std::to_string(pairs) + " pair(s), " +
                   std::to_string(failed) + " failed.");
    return outcome == 0 ? kExitOk : kExitFailed;
}

} // namespace qlx::cli
