// The settings page without any toolkit. It composes the port box
// (port_box.h), where the port, station and dialogues stand with the status
// line (station_status.h) and verify after write (verify_after_write.h), and
// holds itself what each control holds (the operator's edits included), the
// switcher catalogue, profiles and the log pane's lines. A front end reports each operator
// action and core notification, carries out the reaction it gets back and
// renders View(); tests drive it by tables.
//
// The rule it guards: settings are written only when what the page holds was
// read from the station connected now (or loaded from a profile after that
// read-back). Opening a port, a new start-up banner, a failed read-back, an
// import, a close and a lost port all take the values away.
#pragma once

#include "link/port_discovery.h"
#include "link/port_failure.h"
#include "pages/port_box.h"
#include "pages/remembered_values.h"
#include "pages/settings_controls.h"
#include "pages/settings_page_view.h"
#include "pages/station_status.h"
#include "pages/switcher_lists.h"
#include "pages/verify_after_write.h"
#include "protocol/notify.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlx
{
class CStationLink;
class IStationIo;
} // namespace qlx

namespace qlx::pages
{

struct SSettingsPageOptions {
    // Listed before the discovered ports, on every fill (the demo station).
    std::vector<SSerInfo> fixedPorts;
    // Catalogue file of a station family; TallyCfgPath when empty.
    std::function<std::string(int family)> cataloguePath;
    // Lists the system's ports; ListComPorts when empty. May throw
    // PortDiscoveryError.
    std::function<void(std::vector<SSerInfo>&)> listPorts;
    // Whether a port typed in an earlier run (no listing shows it) is still
    // a device of this machine; PortDevicePresent when empty.
    std::function<bool(const std::string& path)> typedPortPresent;
    // The family the station link knows now (the catalogue to reload);
    // the last banner's when empty.
    std::function<int()> linkFamily;
    // Where the port used last, the profile folder and verify after write
    // are kept; nothing is remembered when null.
    IRememberedValues* remembered = nullptr;
    // Whether no dialogue worker of the program is alive (so that no launch
    // can still be on its way); WorkersRunning() == 0 when empty.
    std::function<bool()> workersIdle;
};

class SettingsPageModel
{
public:
    // Wait after an adapter came or went before the ports are listed again.
    static constexpr int kPortSettleMs = kPortListSettleMs;

    SettingsPageModel() = default;
    explicit SettingsPageModel(SSettingsPageOptions options);

    // ---- The page as a whole (settings_page_actions.cpp) ----

    // Lists the ports (logging each), chooses the port used last if it is
    // still there, loads the QLX-BS catalogue; every control starts empty.
    SSettingsReaction Start();
    // The page goes: an open port is remembered as the one used last.
    void Closing();
    SSettingsView View() const;

    // Operator actions.
    SSettingsReaction ClickOpen(); // 打开端口 / 关闭端口
    SSettingsReaction RefreshPorts();
    void SelectPort(int index);                 // an entry of the port box chosen
    void EditPortText(const std::string& text); // the port box's text typed
    SSettingsReaction PortsChanged();           // adapters came or went
    SSettingsReaction PortsSettled();           // the settle timer ran out
    // `connection`: the station link's connection once the port is open.
    SSettingsReaction OpenSucceeded(uint32_t connection = 0);
    SSettingsReaction OpenFailed(const SPortFailure& failure);
    SSettingsReaction ClickSet();
    SSettingsReaction ClickRead();
    SSettingsReaction ClickSaveProfile();
    SSettingsReaction ClickLoadProfile();
    // The file chosen for ClickSaveProfile / ClickLoadProfile ("": cancelled).
    SSettingsReaction ProfileChosen(bool save, const std::string& path);
    void SetVerifyAfterWrite(bool on);
    // The operator picked item `index` of a list (also the one it held).
    SSettingsReaction ChooseItem(EControl control, int index);
    // The operator changed an edit's text.
    void EditText(EControl control, const std::string& text);

    // One notification of the core (settings_page_notes.cpp).
    SSettingsReaction OnNotification(const SNotification& note);

    // Starts the dialogue a reaction asks for (its `start`) on `io`, with
    // the model's one settings record: the read-back fills it, the
    // write-down writes it (bound to the connection its values belong to).
    // `run` runs the dialogue's body away from the page (a worker thread in
    // the windows) and says whether it started; a started one counts as
    // launched until the core reports it. No front end touches the record.
    using DialogueRunner = std::function<bool(int kind, std::function<void()> body)>;
    bool StartDialogue(EDialogueStart start, IStationIo& io, const DialogueRunner& run);
    // The record the workers fill and write, for tests and the simulation;
    // the page leaves it alone while they run. Tests that play the
    // read-back's worker fill it through WorkerRecord; no page does.
    const SBsSettings& Record() const { return m_settings; }
    SBsSettings& WorkerRecord() { return m_settings; }
    const std::vector<SSerInfo>& Ports() const { return m_portBox.Ports(); }
    // The channel as Set (or saving a profile) last accepted it.
    int ChannelValue() const { return m_channel; }
    // The port opened last (listed or typed) while it is open; "" when closed.
    std::string OpenPortPath() const;
    // Whether a worker of this window's own production run holds the port
    // opened by `path`: such a port is not opened here, and the operator is
    // told where it is in use rather than "another program".
    void SetProductionPortQuery(std::function<bool(const std::string& path)> query)
    {
        m_productionHolds = std::move(query);
    }
    // The controls hold changes not yet written to the station.
    bool UnwrittenChanges() const { return UnwrittenChanges(ControlState()); }
    // What the controls hold now.
    const SControlState& ControlState() const { return m_controls; }

    // ---- Where the port, station and dialogues stand (station_status.h) ----

    // What the operator did or the core told.
    void PortOpened(const std::string& portName, uint32_t connection = 0)
    {
        m_station.PortOpened(portName, connection);
    }
    void PortClosed() { m_station.PortClosed(); }
    void PortLost(const std::string& why) { m_station.PortLost(why); }
    void Banner(int family, int version, uint32_t connection = 0)
    {
        m_station.Banner(family, version, connection);
    }
    void Connected() { m_station.Connected(); }
    void LaunchRequested() { m_station.LaunchRequested(); }
    void DialogueStarted(int kind) { m_station.DialogueStarted(kind); }
    void DialogueProgress(int kind, int step, int steps, const std::string& what)
    {
        m_station.DialogueProgress(kind, step, steps, what);
    }
    void DialogueFailed(int kind, int step, int steps, const std::string& what, int cause)
    {
        m_station.DialogueFailed(kind, step, steps, what, cause);
    }
    bool DialogueEnded(int kind, int linesSent, bool workersIdle)
    {
        return m_station.DialogueEnded(kind, linesSent, workersIdle);
    }
    void ReadBackResult(bool ok, uint32_t connection = 0)
    {
        m_station.ReadBackResult(ok, connection);
    }
    void WriteResult(bool ok) { m_station.WriteResult(ok); }
    void ProfileLoaded() { m_station.ProfileLoaded(); }
    // The operator pressed 读取 or 设置 (loading a profile, opening and
    // closing the port count too): a failure held on the status line has
    // been seen and is let go.
    void OperatorActed() { m_station.OperatorActed(); }
    void StationShown(const SControlState& state) { m_station.StationShown(state); }

    // Questions the page asks.
    EPortState PortState() const { return m_station.Port(); }
    EValuesFrom ValuesFrom() const { return m_station.ValuesFrom(); }
    bool Busy() const { return m_station.Busy(); }
    int Family() const { return m_station.Family(); }
    uint32_t Connection() const { return m_station.Connection(); }
    uint32_t ValuesConnection() const { return m_station.ValuesConnection(); }
    int Version() const { return m_station.Version(); }
    bool ValuesShown() const { return m_station.ValuesShown(); }
    // The controls may be changed: values shown and the link free.
    bool SettingsEditable() const { return ValuesShown() && !Busy(); }
    bool SetEnabled() const { return SettingsEditable(); }
    bool ReadEnabled() const { return m_station.ReadEnabled(); }
    bool SaveProfileEnabled() const { return SettingsEditable(); }
    bool LoadProfileEnabled() const { return SettingsEditable(); }
    // Whether the connected station offers the control, and if not, why.
    bool Offered(EControl control) const;
    std::string CapabilityNote(EControl control) const;

    // The controls differ from what the station holds: closing the window
    // would lose the operator's changes (a profile loaded and not written
    // counts, unless it holds just what the station does).
    bool UnwrittenChanges(const SControlState& now) const
    {
        return m_station.UnwrittenChanges(now);
    }

    std::string StatusText() const { return m_station.StatusText(UnwrittenChanges()); }
    // Why the settings cannot be changed and written now; "" when they can.
    std::string NotEditableWhy() const;
    const std::string& LastFailure() const { return m_station.LastFailure(); }
    const std::string& LastOutcome() const { return m_station.LastOutcome(); }

private:
    // settings_page_actions.cpp
    void RefillPorts(bool logLines, bool keepSelection, SSettingsReaction& r);
    void OpenPort(SSettingsReaction& r);
    void ClosePort(SSettingsReaction& r);
    void Log(SSettingsReaction& r, const std::string& text) const;
    void Select(EControl control, int index);
    int ItemCount(EControl control) const;
    void ClearValues();
    void ShowRecord(const SBsSettings& record);
    void StoreControls(SBsSettings* record) const;
    bool RecordFromControls(SBsSettings* record);
    // settings_page_checks.cpp: what Set checks (SetProblems) put in
    // `r`'s message, true when there is any; the edits' values taken.
    bool AskForMissingValue(SSettingsReaction& r) const;
    void TakeEdits();
    void StartReadBack(SSettingsReaction& r) const { r.start = EDialogueStart::kReadBack; }

    // settings_page_catalogue.cpp
    void LoadCatalogue(int family);
    void ReloadCatalogue(int family);
    void FillBrandList(int shownBrand);
    void FillModelList(int brandSlot, int shownModel);
    void BrandChosen(int brand);
    void ModelChosen(int model);
    void SelectDefaults(const std::optional<CSwitcherLists::STallyDefaults>& defaults);
    void ShowSwitcher(const SBsSettings& record);

    // settings_page_notes.cpp
    void OnReadBackResult(bool ok, uint32_t connection, SSettingsReaction& r);
    void OnWriteResult(bool ok, SSettingsReaction& r);
    void OnLinkLost(const std::string& why, SSettingsReaction& r);
    void ShowSettings();
    void FinishVerify(SSettingsReaction& r);
    void SayIncompleteRead(const std::string& unread, const std::string& unshowable);
    // The controls as they show `record` (its lists' items, its edits' texts).
    SControlState ShownState(const SBsSettings& record) const;

    // settings_page_profile.cpp
    SProfileChoice ProfileChoice(bool save) const;
    void SaveProfile(const std::string& path, SSettingsReaction& r);
    void LoadProfile(const std::string& path, SSettingsReaction& r);

    std::string Remembered(const char* key) const;
    void Remember(const char* key, const std::string& value);

    CStationStatus m_station;
    SSettingsPageOptions m_options;
    std::function<bool(const std::string& path)> m_productionHolds;
    CSwitcherLists m_switcher;
    CPortBox m_portBox;
    std::string m_openPath; // the port opened last (listed or typed)
    std::string m_opening;  // the path asked to open, until the answer
    std::string m_openingName;
    // What the controls hold: each list's item (-1 none; the edits' 0) and
    // the edits' texts.
    SControlState m_controls;
    std::vector<std::string> m_marked; // member names shown as differing
    SProgressView m_progress;
    // The one record the workers fill and write.
    SBsSettings m_settings;
    // What the station held at the last read-back: profiles and verify are
    // compared with it.
    SBsSettings m_stationValues;
    CVerifyAfterWrite m_verify;
    // The edits' values as Set and save last accepted them.
    int m_channel = 0;
    int m_password = 0;
};

// Carries out what `reaction` asks of the station link, the same for every
// front end: the lines to post through it, closing the port, opening one and
// telling `model` how that went, and starting the dialogue it asks for on a
// worker thread. Call it after putting the reaction's log lines in the pane.
// An open that failed gives the model's answer to it, which the front end
// carries out in place of the rest of `reaction`.
std::optional<SSettingsReaction> CarryOutOnLink(SettingsPageModel& model, CStationLink& link,
                                                const SSettingsReaction& reaction);

} // namespace qlx::pages
