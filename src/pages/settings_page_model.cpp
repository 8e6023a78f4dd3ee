/*
 * Answers what the connected station offers and carries reactions over to the station link.
 * CarryOutOnLink posts lines, closes, opens and then starts a dialogue, whose body runs through
 * the caller's runner on the model's single settings record.
 */
#include "pages/settings_page_model.h"

#include "link/serial.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"

namespace qlx::pages
{

bool SettingsPageModel::Offered(EControl control) const
{
    return ControlOffered(control, m_station.Family(), m_station.Version());
}

std::string SettingsPageModel::CapabilityNote(EControl control) const
{
    // A negative family gives an empty note without any lookup.
    if (m_station.Family() < 0)
        return {};
    return pages::CapabilityNote(control, m_station.Family(), m_station.Version());
}

bool SettingsPageModel::StartDialogue(EDialogueStart start, IStationIo& io,
                                      const DialogueRunner& run)
{
    if (start == EDialogueStart::kNone)
        return false;
    // The record stays the model's: the page leaves it alone until the
    // dialogue's result has come (it comes after the worker's last use).
    SBsSettings& record = m_settings;
    // Both bodies capture io and the record by reference, so the link and this model must outlive
    // the running dialogue.
    const bool started =
        start == EDialogueStart::kWriteDown
            ? run(kDialogueWriteDown, [&io, &record] { SetAllSettings(io, record); })
            : run(kDialogueReadBack, [&io, &record] { GetAllSettings(io, record); });
    // A refused start must not count as launched, since no dialogue would follow it.
    if (started)
        LaunchRequested();
    return started;
}

std::optional<SSettingsReaction> CarryOutOnLink(SettingsPageModel& model, CStationLink& link,
                                                const SSettingsReaction& reaction)
{
    for (const std::string& line : reaction.postedLines)
        NotifyLog(link, line);
    if (reaction.closePort)
        SerialClose(link.Channel());
    // Closing comes first, so a reaction asking for both frees the channel before it is opened
    // again.
    if (reaction.openPort) {
        // Nonzero means failure; returning here skips the dialogue start.
        if (SerialOpen(link.Channel(), reaction.openPort->path.c_str()) != 0)
            return model.OpenFailed(SerialLastFailure(link.Channel()));
        model.OpenSucceeded(link.State().connection);
    }
    model.StartDialogue(reaction.start, link, [](int, std::function<void()> body) {
        return StartWorker(std::move(body));
    });
    return std::nullopt;
}

} // namespace qlx::pages
