#include "pages/port_box.h"

#include "diag/log.h"

namespace qlx::pages
{
namespace
{

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

CPortBox::CPortBox(std::vector<SSerInfo> fixedPorts,
                   std::function<void(std::vector<SSerInfo>&)> listPorts)
    : m_fixedPorts(std::move(fixedPorts)), m_listPorts(std::move(listPorts))
{
}

std::string CPortBox::Refill(bool logLines, bool keepSelection)
{
    // Besides a chosen entry, the box may hold a path no entry showed: typed,
    // or the port closed or lost here, which the listing missed while the
    // link still held it or the adapter was out. That path stays in the box
    // until an entry has it.
    const bool chosen = m_index >= 0 && m_index < static_cast<int>(m_ports.size());
    const std::string typedPath = keepSelection && !chosen ? Trimmed(m_text) : std::string();
    const std::string selectedPath = keepSelection && chosen ? m_ports[m_index].path : typedPath;

    std::vector<SSerInfo> found;
    std::string failure;
    try {
        if (m_listPorts)
            m_listPorts(found);
    } catch (const PortDiscoveryError& e) {
        failure = e.what();
    }

    // The fixed entries come first and are never listed twice.
    m_ports = m_fixedPorts;
    for (SSerInfo& port : found) {
        bool fixed = false;
        for (const SSerInfo& entry : m_fixedPorts)
            fixed = fixed || entry.path == port.path;
        if (!fixed)
            m_ports.push_back(std::move(port));
    }

    // The port chosen before stays chosen while it is listed; else the first.
    int select = m_ports.empty() || !typedPath.empty() ? -1 : 0;
    for (size_t k = 0; k < m_ports.size(); ++k) {
        const SSerInfo& port = m_ports[k];
        if (logLines)
            LogPrint(kLogDebug, "%s %s", port.comName.c_str(), port.deviceText.c_str());
        if (!selectedPath.empty() && port.path == selectedPath)
            select = static_cast<int>(k);
    }
    if (select >= 0 || typedPath.empty())
        Select(select);
    if (!failure.empty())
        LogPrint(kLogDebug, "%s", failure.c_str());
    return failure;
}

void CPortBox::Select(int index)
{
    m_index = index >= 0 && index < static_cast<int>(m_ports.size()) ? index : -1;
    m_text = m_index >= 0 ? m_ports[m_index].displayName : std::string();
}

void CPortBox::Remember(const std::string& path)
{
    // The port used last stays chosen, also a typed device path that no
    // listing shows.
    if (path.empty())
        return;
    for (size_t k = 0; k < m_ports.size(); ++k) {
        if (m_ports[k].path == path) {
            Select(static_cast<int>(k));
            return;
        }
    }
    m_index = -1;
    m_text = path;
}

bool CPortBox::Lists(const std::string& path) const
{
    for (const SSerInfo& port : m_ports)
        if (port.path == path)
            return true;
    return false;
}

std::optional<SSerInfo> CPortBox::Named() const
{
    // A listed port opens by its device path; a text typed into the box that
    // is not a listed entry is taken as a device name or path of its own.
    const std::string shown = Trimmed(m_text);
    if (m_index >= 0 && shown == m_ports[m_index].displayName) {
        if (m_ports[m_index].path.empty())
            return std::nullopt;
        return m_ports[m_index];
    }
    if (shown.empty())
        return std::nullopt;
    SSerInfo typed;
    typed.path = shown;
    typed.comName = shown;
    typed.displayName = shown;
    return typed;
}

} // namespace qlx::pages
