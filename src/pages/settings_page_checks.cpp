// The settings page model: what Set checks before it writes (set_checks.cpp),
// asked with the page's controls and the station's last values.
#include "pages/settings_page_model.h"

#include "pages/set_checks.h"

namespace qlx::pages
{

bool SettingsPageModel::AskForMissingValue(SSettingsReaction& r) const
{
    std::optional<SPageMessage> problems =
        SetProblems(m_controls, m_stationValues, m_station.Family(), m_station.Version());
    if (!problems)
        return false;
    r.message = std::move(problems);
    return true;
}

void SettingsPageModel::TakeEdits()
{
    TakeEditValues(m_controls, &m_channel, &m_password);
}

} // namespace qlx::pages
