/*
 * Presents one simulated station as an entry of the port list. The constructor fixes family and
 * version, Start brings up the station's line, and PortEntry then reads the path from the station,
 * so ask for the entry after Start has succeeded.
 */
#include "sim/demo_station.h"

#include "protocol/settings_table.h"

namespace qlx::sim
{

namespace
{

const char* FamilyName(int family)
{
    // The simulated station plays a QLX-BS for a number that is no family.
    const SFamilyInfo* info = FindFamily(family);
    return (info != nullptr ? *info : kFamilyTable[kFamilyQlx]).name;
}

} // namespace

DemoStation::DemoStation(int family, const std::string& version)
    : m_family(family), m_version(version)
{
    qlx::sim::SimOptions options;
    options.family = family;
    options.version = version;
    m_station = std::make_unique<qlx::sim::SimStation>(options);
}

DemoStation::~DemoStation() = default;

bool DemoStation::Start(std::string* error)
{
    return m_station->Start(error);
}

SSerInfo DemoStation::PortEntry() const
{
    SSerInfo entry;
    entry.path = m_station->DevicePath();
    // Cuts the prefix only at the very start: "/dev/pts/3" shows as "pts/3", while a name such as
    // "inproc:1" stays whole.
    entry.comName = entry.path.rfind("/dev/", 0) == 0 ? entry.path.substr(5) : entry.path;
    entry.displayName = std::string("模拟基站 ") + FamilyName(m_family) + " (" + entry.path + ")";
    entry.deviceText = std::string("模拟基站 ") + FamilyName(m_family) + " " + m_version;
    entry.isUsb = false;
    return entry;
}

} // namespace qlx::sim
