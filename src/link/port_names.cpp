#include "link/port_discovery.h"

#include <string_view>

namespace qlx
{

namespace
{

// True when `text` ends in a bracketed suffix that starts at `open` (found
// after position 0) and whose first ")" is the text's last character, as in
// "USB Serial Port (COM3)". A ")" earlier in the text, as in
// "Port (A) (COM3)", means the suffix cannot be told apart safely.
bool IsTrailingSuffix(std::string_view text, std::size_t open)
{
    if (open == std::string_view::npos || open == 0) {
        return false;
    }
    const std::size_t close = text.find(')');
    return close != std::string_view::npos && close + 1 == text.size();
}

// The port name inside a trailing "(<prefix>...)" of `displayName`, or "" when
// there is none.
std::string PortNameFromSuffix(std::string_view displayName, std::string_view prefix)
{
    const std::size_t open = displayName.find(prefix);
    if (!IsTrailingSuffix(displayName, open)) {
        return {};
    }
    const std::size_t first = open + 1;
    return std::string(displayName.substr(first, displayName.size() - 1 - first));
}

} // namespace

void CompletePortNames(std::vector<SSerInfo>& ports, bool (*canOpen)(const std::string& path))
{
    for (std::size_t i = 0; i < ports.size();) {
        SSerInfo& port = ports[i];
        if (!canOpen(port.path)) {
            ports.erase(ports.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (port.displayName.empty()) {
            port.displayName = port.comName;
        }
        if (port.deviceText.empty()) {
            port.deviceText = port.displayName;
        }
        const std::size_t cut = port.deviceText.find(" (");
        if (IsTrailingSuffix(port.deviceText, cut)) {
            port.deviceText.resize(cut);
        }
        if (port.comName.empty()) {
            port.deviceText = port.displayName;
            port.comName = PortNameFromSuffix(port.displayName, "(COM");
            if (port.comName.empty()) {
                port.comName = PortNameFromSuffix(port.displayName, "(tty");
            }
        }
        ++i;
    }
}

} // namespace qlx
