/*
 * Wraps a simulated station and describes it as a serial port entry, so that it can be listed
 * beside real ports.
 */
#include "ui/model/demo_station.h"

namespace qlx::ui
{

const char* FamilyName(int family)
{
    switch (family) {
    case 0:
        return "TQLX-BS";
    case 1:
        return "MRV-BS";
    default:
        // Every family other than 0 and 1 gets this name.
        return "QLX-BS";
    }
}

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
    // rfind from position 0 matches only a leading "/dev/", whose five characters are cut:
    // "/dev/pts/3" gives "pts/3", while another path stays whole.
    entry.comName = entry.path.rfind("/dev/", 0) == 0 ? entry.path.substr(5) : entry.path;
    entry.displayName = std::string("模拟基站 ") + FamilyName(m_family) + " (" + entry.path + ")";
    entry.deviceText = std::string("模拟基站 ") + FamilyName(m_family) + " " + m_version;
    entry.isUsb = false;
    return entry;
}

} // namespace qlx::ui
