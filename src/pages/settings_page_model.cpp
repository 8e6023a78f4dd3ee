#include "pages/settings_page_model.h"

#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"

namespace qlx::pages
{

bool SettingsPageModel::Offered(EControl control) const
{
    return ControlOffered(control, m_station.Family(), m_station.Version());
}

std::string SettingsPageModel::CapabilityNote(EControl control) const
{
    if (m_station.Family() < 0)
        return {};
    return pages::CapabilityNote(control, m_station.Family(), m_station.Version());
}

std::optional<SSettingsReaction> CarryOutOnLink(SettingsPageModel& model, CStationLink& link,
                                                const SSettingsReaction& reaction)
{
    for (const std::string& line : reaction.postedLines)
        NotifyLog(link, line);
    if (reaction.closePort)
        SerialClose(link.Channel());
    if (reaction.openPort) {
        if (SerialOpen(link.Channel(), reaction.openPort->path.c_str()) != 0)
            return model.OpenFailed(SerialLastFailure(link.Channel()));
        model.OpenSucceeded(link.State().connection);
    }
    return std::nullopt;
}

} // namespace qlx::pages
