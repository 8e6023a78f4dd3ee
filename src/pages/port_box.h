// The settings page's port box: the ports listed, the entry chosen and the
// text typed. A typed text that is no entry is a device name or path of its
// own (an adapter the listing misses, a pseudo-terminal). Without any toolkit:
// the settings page model holds one and both windows render it.
#pragma once

#include "link/port_discovery.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlx::pages
{

class CPortBox
{
public:
    // `fixedPorts` come before the listed ones on every fill (the demo
    // station); `listPorts` lists the system's ports and may throw
    // PortDiscoveryError.
    CPortBox() = default;
    CPortBox(std::vector<SSerInfo> fixedPorts,
             std::function<void(std::vector<SSerInfo>&)> listPorts);

    // Lists the ports again. With `keepSelection` the entry chosen (or the
    // path typed) stays chosen while it is there; else the first entry is.
    // `logLines`: each port goes to the log file. Returns why listing
    // failed ("" when it did not).
    std::string Refill(bool logLines, bool keepSelection);
    void Select(int index);
    void EditText(const std::string& text) { m_text = text; }
    // Chooses the port at `path`: its entry, or the path as typed text.
    void Remember(const std::string& path);
    bool Lists(const std::string& path) const;

    // The port the box names now: the chosen entry, or the typed text taken
    // as a device path; none when the box is empty.
    std::optional<SSerInfo> Named() const;

    const std::vector<SSerInfo>& Ports() const { return m_ports; }
    int Index() const { return m_index; }
    const std::string& Text() const { return m_text; }

private:
    std::vector<SSerInfo> m_fixedPorts;
    std::function<void(std::vector<SSerInfo>&)> m_listPorts;
    std::vector<SSerInfo> m_ports;
    int m_index = -1;
    std::string m_text;
};

} // namespace qlx::pages
