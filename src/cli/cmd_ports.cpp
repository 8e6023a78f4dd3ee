// `qlxbs-cli ports`: the serial ports that can be opened now.
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "diag/log.h"
#include "link/port_discovery.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace qlx::cli
{

int RunPorts(bool json)
{
    std::vector<SSerInfo> ports;
    try {
        ListComPorts(ports);
    } catch (const PortDiscoveryError& error) {
        ConsoleMessage(error.what());
        return kExitFailed;
    }
    // Logged as the settings page logs the ports it lists.
    for (const SSerInfo& port : ports)
        LogPrint(kLogDebug, "%s %s", port.comName.c_str(), port.deviceText.c_str());

    if (json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SSerInfo& port : ports) {
            list.push_back({{"comName", port.comName},
                            {"path", port.path},
                            {"displayName", port.displayName},
                            {"deviceText", port.deviceText},
                            {"isUsb", port.isUsb}});
        }
        // Names come from the system and need not be UTF-8.
        ConsoleResult(list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                      "\n");
        return kExitOk;
    }
    if (ports.empty()) {
        ConsoleMessage("No serial port that can be opened was found.");
        return kExitOk;
    }
    std::ostringstream table;
    for (const SSerInfo& port : ports) {
        table << port.comName << "\t" << port.path << "\t" << port.displayName
              << (port.isUsb ? "\tUSB" : "") << "\n";
    }
    ConsoleResult(table.str());
    return kExitOk;
}

} // namespace qlx::cli
