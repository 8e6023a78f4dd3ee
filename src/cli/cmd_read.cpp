// `qlxbs-cli read`: log in, read the station back, print its settings.
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "station_profile/profile.h"

namespace qlx::cli
{

int RunRead(const SReadOptions& options)
{
    CStationSession session;
    if (int result = session.Connect(options.connect); result != kExitOk)
        return result;
    SBsSettings record;
    if (!session.ReadBack(&record)) {
        ConsoleMessage("Reading the settings failed; see the messages above.");
        return kExitFailed;
    }
    session.Close();
    const SLinkState station = session.Link().State();
    const int family = station.family;
    const int version = station.version;
    // A member whose step went on past a failed test without a value is
    // printed as not read, never as the station's; the read has then not
    // read everything, which the exit status says.
    const std::vector<const SSettingInfo*> unread = UnreadSettings(record, family, version);
    for (const SSettingInfo* member : unread)
        ConsoleMessage(std::string("The station's reply held no value for '") + member->name +
                       "'; it is left out.");
    if (options.json)
        ConsoleResult(profile::ProfileText(record, family, version));
    else
        ConsoleResult(SettingsTable(record, family, version));
    return unread.empty() ? kExitOk : kExitFailed;
}

} // namespace qlx::cli
