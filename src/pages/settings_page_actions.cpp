// The settings page model: the port box and the port, the operator's edits,
// Set and 读取.
#include "pages/settings_page_model.h"

#include "platform/platform.h"

#include "diag/log.h"
#include "link/port_failure.h"
#include "pages/open_failure_words.h"
#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace qlx::pages
{
namespace
{

bool IsEdit(EControl control)
{
    return control == EControl::kChannel || control == EControl::kPassword;
}

} // namespace

SettingsPageModel::SettingsPageModel(SSettingsPageOptions options) : m_options(std::move(options))
{
    if (!m_options.cataloguePath)
        m_options.cataloguePath = [](int family) { return TallyCfgPath(family); };
    if (!m_options.typedPortPresent)
        m_options.typedPortPresent = PortDevicePresent;
    if (!m_options.listPorts)
        m_options.listPorts = [](std::vector<SSerInfo>& found) { ListComPorts(found); };
    m_portBox = CPortBox(m_options.fixedPorts, m_options.listPorts);
}

std::string SettingsPageModel::Remembered(const char* key) const
{
    return m_options.remembered != nullptr ? m_options.remembered->Get(key) : std::string();
}

void SettingsPageModel::Remember(const char* key, const std::string& value)
{
    if (m_options.remembered != nullptr)
        m_options.remembered->Set(key, value);
}

void SettingsPageModel::Log(SSettingsReaction& r, const std::string& text) const
{
    r.logLines.push_back(TimeOfDayNow() + " " + text);
}

SSettingsReaction SettingsPageModel::Start()
{
    SSettingsReaction r;
    RefillPorts(true, false, r);
    // The port of the last run, unless it is gone: an adapter not plugged in
    // now, or the pseudo-terminal of an earlier simulated station.
    m_openPath = Remembered(kLastPortKey);
    if (!m_openPath.empty() &&
        (m_portBox.Lists(m_openPath) || m_options.typedPortPresent(m_openPath)))
        m_portBox.Remember(m_openPath);
    m_verify.SetWanted(Remembered(kVerifyAfterWriteKey) == "true");

    // Before any station is known the page lists the QLX-BS catalogue.
    m_settings.shownBrand = 0;
    m_settings.shownModel = 0;
    LoadCatalogue(kFamilyQlx);
    FillBrandList(-1);
    FillModelList(m_switcher.ListedBrands() > 0 ? 0 : -1, -1);
    ClearValues();
    return r;
}

void SettingsPageModel::Closing()
{
    if (m_station.Port() != EPortState::kClosed)
        Remember(kLastPortKey, m_openPath);
}

std::string SettingsPageModel::OpenPortPath() const
{
    return m_station.Port() != EPortState::kClosed ? m_openPath : std::string();
}

void SettingsPageModel::RefillPorts(bool logLines, bool keepSelection, SSettingsReaction& r)
{
    const std::string failure = m_portBox.Refill(logLines, keepSelection);
    if (!failure.empty())
        Log(r, "串口列表获取失败：" + failure + "\r\n");
}

void SettingsPageModel::SelectPort(int index)
{
    m_portBox.Select(index);
}

void SettingsPageModel::EditPortText(const std::string& text)
{
    m_portBox.EditText(text);
}

SSettingsReaction SettingsPageModel::RefreshPorts()
{
    SSettingsReaction r;
    RefillPorts(true, false, r);
    return r;
}

SSettingsReaction SettingsPageModel::PortsChanged()
{
    // The system tells of a new adapter before its port is ready to open:
    // list again a moment later, once, however many events came.
    SSettingsReaction r;
    r.settlePorts = m_station.Port() == EPortState::kClosed;
    return r;
}

SSettingsReaction SettingsPageModel::PortsSettled()
{
    SSettingsReaction r;
    if (m_station.Port() == EPortState::kClosed)
        RefillPorts(true, true, r);
    return r;
}

SSettingsReaction SettingsPageModel::ClickOpen()
{
    SSettingsReaction r;
    if (m_station.Port() != EPortState::kClosed)
        ClosePort(r);
    else
        OpenPort(r);
    return r;
}

void SettingsPageModel::OpenPort(SSettingsReaction& r)
{
    const std::optional<SSerInfo> named = m_portBox.Named();
    if (!named)
        return;
    const std::string& path = named->path;
    const std::string& comName = named->comName;
    const std::string& deviceText = named->deviceText;
    if (m_productionHolds && m_productionHolds(path)) {
        r.message = SPageMessage{EMessageKind::kPlain, ProductionHoldsPortWords(comName)};
        return;
    }
    LogPrint(kLogDebug, "Open %s %s", comName.c_str(), deviceText.c_str());
    m_opening = path;
    m_openingName = comName;
    r.openPort = SPortToOpen{path};
}

SSettingsReaction SettingsPageModel::OpenSucceeded(uint32_t connection)
{
    m_openPath = m_opening;
    PortOpened(m_openingName, connection);
    m_verify.Drop();
    ClearValues();
    return {};
}

SSettingsReaction SettingsPageModel::OpenFailed(const SPortFailure& failure)
{
    SSettingsReaction r;
    r.message = SPageMessage{EMessageKind::kWarning, OpenFailureWords(failure)};
    // The message box goes once it is read; the status line keeps the cause
    // (without the advice that follows it in the box) in the failure colour
    // until the operator tries again.
    const std::string why = OpenFailureCause(failure);
    const std::string name = m_openingName.empty() ? m_opening : m_openingName;
    m_station.SayOutcome("");
    m_station.SayFailure("端口 " + name + " 打开失败" + (why.empty() ? "" : "：" + why));
    return r;
}

void SettingsPageModel::ClosePort(SSettingsReaction& r)
{
    // Written when the port closes (or the page goes), not when it opens:
    // the open stays free of disk writes on the user-interface thread.
    Remember(kLastPortKey, m_openPath);
    r.closePort = true;
    RefillPorts(false, false, r);
    m_portBox.Remember(m_openPath);
    // This listing runs before the front end lets the link go of the port,
    // so it misses that port (held), and adapters that came or went while
    // the port was open went unheard: the ports are listed again once the
    // link is closed.
    r.settlePorts = true;
    PortClosed();
    m_verify.Drop();
    ClearValues();
}

int SettingsPageModel::ItemCount(EControl control) const
{
    if (control == EControl::kBrand)
        return static_cast<int>(m_switcher.Brands().size());
    if (control == EControl::kModel)
        return static_cast<int>(m_switcher.Models().size());
    return static_cast<int>(ControlItems(control).size());
}

void SettingsPageModel::Select(EControl control, int index)
{
    if (IsEdit(control))
        return;
    m_controls.indices[static_cast<int>(control)] =
        index >= 0 && index < ItemCount(control) ? index : -1;
}

void SettingsPageModel::ClearValues()
{
    // Nothing of another station, or of this one before its restart, may
    // stay on the page to be written back.
    for (int k = 0; k < kControlCount; ++k)
        m_controls.indices[k] = IsEdit(static_cast<EControl>(k)) ? 0 : -1;
    m_controls.channel.clear();
    m_controls.password.clear();
    m_marked.clear();
}

SControlState SettingsPageModel::ShownState(const SBsSettings& record) const
{
    SControlState state = ControlState();
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (control != EControl::kBrand && control != EControl::kModel && !IsEdit(control))
            state.indices[k] = ShownIndex(control, record, ItemCount(control));
    }
    state.channel = ControlKnown(EControl::kChannel, record) ? std::to_string(record.channel) : "";
    state.password =
        ControlKnown(EControl::kPassword, record) ? std::to_string(record.password) : "";
    return state;
}

SSettingsReaction SettingsPageModel::ChooseItem(EControl control, int index)
{
    Select(control, index);
    if (control == EControl::kBrand)
        BrandChosen(index);
    else if (control == EControl::kModel)
        ModelChosen(index);
    return {};
}

void SettingsPageModel::EditText(EControl control, const std::string& text)
{
    if (control == EControl::kChannel)
        m_controls.channel = text;
    else if (control == EControl::kPassword)
        m_controls.password = text;
}

void SettingsPageModel::SetVerifyAfterWrite(bool on)
{
    m_verify.SetWanted(on);
    Remember(kVerifyAfterWriteKey, on ? "true" : "false");
}

void SettingsPageModel::ShowRecord(const SBsSettings& record)
{
    // A value outside what a list offers selects nothing, and so does one the
    // read-back did not read (the record may still hold another station's):
    // the operator must pick one before Set writes anything.
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (control == EControl::kBrand || control == EControl::kModel || IsEdit(control))
            continue; // the catalogue reload selects brand and model
        m_controls.indices[k] = ShownIndex(control, record, ItemCount(control));
    }
    m_channel = record.channel;
    m_password = record.password;
    // The edits are filled here and nowhere else: a line arriving while the
    // operator types must not put the old numbers back before Set.
    m_controls.channel = ControlKnown(EControl::kChannel, record) ? std::to_string(m_channel) : "";
    m_controls.password =
        ControlKnown(EControl::kPassword, record) ? std::to_string(m_password) : "";
}

void SettingsPageModel::StoreControls(SBsSettings* record) const
{
    // Every control that holds a value gives it to the record and makes it
    // known there; one without a value leaves the record as it was.
    int channel = 0;
    if (ParseLeadingInt(m_controls.channel, &channel)) {
        record->channel = channel;
        MarkKnown(EControl::kChannel, record);
    }
    int password = 0;
    if (ParseLeadingInt(m_controls.password, &password)) {
        record->password = password;
        MarkKnown(EControl::kPassword, record);
    }
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        // A setting the station does not offer keeps the record's value.
        if (IsEdit(control) || !Offered(control) || m_controls.indices[k] < 0)
            continue;
        StoreIndex(control, m_controls.indices[k], record);
        MarkKnown(control, record);
    }
}

bool SettingsPageModel::RecordFromControls(SBsSettings* record)
{
    // Set and save take the controls whole: every offered one has a value
    // and the edits hold numbers in range (AskForMissingValue).
    if (FirstUnselected(m_controls.indices, m_station.Family(), m_station.Version()) >= 0)
        return false;
    StoreControls(record);
    return true;
}

SSettingsReaction SettingsPageModel::ClickSet()
{
    SSettingsReaction r;
    if (m_station.Port() == EPortState::kClosed || !SetEnabled())
        return r;
    OperatorActed();
    TakeEdits();
    if (AskForMissingValue(r))
        return r;
    SBsSettings record = m_settings;
    if (!RecordFromControls(&record))
        return r;
    // The values belong to the connection they were read in (edits and a
    // profile loaded since count as that read's): the core writes them only
    // while it lasts.
    record.connection = m_station.ValuesConnection();
    m_settings = record;
    m_verify.Written(record);
    // The page leaves m_settings alone until the write-down has ended (its
    // result comes after the worker's last use of it).
    r.start = EDialogueStart::kWriteDown;
    return r;
}

SSettingsReaction SettingsPageModel::ClickRead()
{
    SSettingsReaction r;
    if (!ReadEnabled())
        return r;
    OperatorActed();
    m_verify.Drop();
    StartReadBack(r);
    return r;
}

} // namespace qlx::pages
