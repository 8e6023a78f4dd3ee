#include "link/port_names.h"

#include <cctype>
#include <cstdlib>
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

// The hardware database lists under one ID every product that shares it, as
// "PL2303 Serial Port / Mobile Action MA-8910P": the first is the one the ID
// was given for, the others are somebody's product built on it.
std::string FirstDatabaseName(const std::string& name)
{
    return name.substr(0, name.find(" / "));
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    }
    return true;
}

// "00" -> "0", "0a" -> "10": the number as a person counts it.
std::string InterfaceWords(const std::string& hex)
{
    char* end = nullptr;
    const long number = std::strtol(hex.c_str(), &end, 16);
    if (hex.empty() || *end != '\0' || number < 0)
        return hex;
    return std::to_string(number);
}

// Compares names part by part, a run of digits as a number: "ttyUSB2" comes
// before "ttyUSB10", "ttyS1" before "ttyS10".
int CompareNatural(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            std::string_view na = a.substr(i, ei - i);
            std::string_view nb = b.substr(j, ej - j);
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

} // namespace

std::string PortDeviceText(const SPortFacts& facts)
{
    // Where udev's hardware database and the adapter's own product string
    // disagree, the list shows the database's name. It names the chip by the
    // adapter's vendor and product ID, the same for every adapter built on it
    // and the name its driver carries on Windows (CH340, CP210x, PL2303,
    // FT232), which is where most technicians met their adapters first. The
    // adapter's own string is whatever its maker wrote into it: on the cheap
    // chips a phrase that names nothing ("USB Serial", "USB-Serial
    // Controller"), and copies of a chip carry the original's. It names the
    // port where the database does not know the adapter (a new chip, a
    // device with IDs of its own) or where there is no udev database at all.
    std::string text = FirstDatabaseName(facts.databaseModel);
    // Without a product string udev puts the product ID in its place.
    if (text.empty() && !SameIgnoringCase(facts.productString, facts.modelId))
        text = facts.productString;
    if (text.empty() && facts.isUsb) {
        // The IDs at least let whoever helps the operator look the adapter up.
        text = "USB 串口";
        if (!facts.vendorId.empty() && !facts.modelId.empty())
            text += " " + facts.vendorId + ":" + facts.modelId;
    }
    if (text.empty())
        text = facts.onBoard ? "板载串口" : "串口";
    // Two ports of one adapter carry the same name; the interface tells which
    // connector is which, where the kernel's numbers only tell the order in
    // which the ports were found.
    if (facts.sharesAdapter && !facts.interfaceNumber.empty())
        text += " 接口 " + InterfaceWords(facts.interfaceNumber);
    return text;
}

SSerInfo PortRecordOf(const SPortFacts& facts)
{
    SSerInfo port;
    port.path = facts.devicePath;
    port.comName = facts.kernelName;
    port.isUsb = facts.isUsb;
    port.deviceText = PortDeviceText(facts);
    port.displayName = port.deviceText + " (" + port.comName + ")";
    return port;
}

bool PortListedBefore(const SSerInfo& a, const SSerInfo& b)
{
    if (a.isUsb != b.isUsb)
        return a.isUsb;
    const int byName = CompareNatural(a.comName, b.comName);
    if (byName != 0)
        return byName < 0;
    return a.path < b.path;
}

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
