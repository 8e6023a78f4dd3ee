// The simulated station of demo mode, listed first in the port list.
#pragma once

#include "link/port_discovery.h"
#include "sim/sim_station.h"

#include <memory>
#include <string>

namespace qlx::sim
{

class DemoStation
{
public:
    // `family` 0 TQLX-BS, 1 MRV-BS, 2 QLX-BS; `version` its four characters.
    DemoStation(int family, const std::string& version);
    ~DemoStation();
    DemoStation(const DemoStation&) = delete;
    DemoStation& operator=(const DemoStation&) = delete;

    // Makes the pseudo-terminal; false with a reason in *error when it fails.
    bool Start(std::string* error);

    // The port list entry: "模拟基站 QLX-BS (/dev/pts/N)", opened by its path.
    SSerInfo PortEntry() const;

    qlx::sim::SimStation& station() { return *m_station; }

private:
    int m_family = 2;
    std::string m_version;
    std::unique_ptr<qlx::sim::SimStation> m_station;
};

} // namespace qlx::sim
