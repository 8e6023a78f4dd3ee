// The settings page (tab "常规设置"): opens and closes the port, shows the
// dialogue with the station in its log pane, shows the settings read back and
// writes the operator's changes with the Set button.
//
// The page owns the window's station link and its switcher catalogue. The
// main window sets the link's sink, hands the link to the import page and
// closes it, waiting for the workers, before the pages go.
#pragma once

#include "catalogue/tally_catalogue.h"
#include "link/port_discovery.h"
#include "link/timings.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "ui/model/settings_page_model.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Ui
{
class ConfigPage;
}

namespace qlx::ui
{

class ConfigPage : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        // Listed before the discovered ports, on every fill (the demo station).
        std::vector<SSerInfo> fixedPorts;
        // Catalogue file of a station family; TallyCfgPath when empty.
        std::function<std::string(int family)> cataloguePath;
        // Follow adapters plugged in or out while no port is open.
        bool watchPorts = true;
        // The link's timings: the standard ones against a real station; tests
        // and the screenshots shorten them for simulated stations.
        SLinkTimings linkTimings;
    };

    // Lists the ports (logging each), loads the family-2 catalogue and fills
    // the fixed lists; every settings control starts disabled.
    explicit ConfigPage(Options options, QWidget* parent = nullptr);
    ~ConfigPage() override;

    // One notification of the core, on the user-interface thread (PageSink).
    void handleNotification(const SNotification& note);

    // The station link of the window: its port, its dialogues, its state.
    CStationLink& link() { return m_link; }

    bool portOpen() const { return m_portOpen != 0; }
    // The device path (or typed name) of the open port; "" when closed.
    QString openPortPath() const { return m_portOpen ? m_openPath : QString(); }
    // The one settings record; the read-back and write-down workers write into
    // it while they run.
    const SBsSettings& settings() const { return m_settings; }
    int channelValue() const { return m_channel; }
    int passwordValue() const { return m_password; }
    const std::vector<SSerInfo>& ports() const { return m_ports; }
    // Wait after an adapter came or went before the ports are listed again.
    static constexpr int kPortSettleMs = 500;

    // True while a read-back or write-down started here has not ended.
    bool dialogueBusy() const { return m_model.Busy(); }
    const SettingsPageModel& model() const { return m_model; }

    // The status line's text.
    QString statusText() const;

    // Chooses a profile file to save (`save`) or to load; "" when cancelled.
    // Replaceable so that the tests need no file dialog.
    using ProfileChooser = QString (*)(QWidget* parent, bool save, const QString& folder);
    void setProfileChooser(ProfileChooser chooser) { m_chooseProfile = chooser; }

    // Loads the profile at `path` into the controls (what 载入配置… does once
    // a file is chosen); false when it was refused (a message says why).
    bool loadProfile(const QString& path);
    // Saves what the controls hold as a profile at `path`; false on failure.
    bool saveProfile(const QString& path);
    // The controls marked as differing from the station (object names).
    QStringList markedControls() const;

    // The controls hold changes that have not been written to the station
    // connected now (the window asks before it closes).
    bool unwrittenChanges() const { return m_model.UnwrittenChanges(controlState()); }

signals:
    // Whether the import page's buttons may be used (a port is open).
    void importEnableChanged(bool enable);

private:
    // Port list and link.
    void fillPortList(bool logLines, bool keepSelection);
    void onOpenClicked();
    void openPort();
    void closePort();
    void onPortMonitor();
    void onLinkLost(const QString& why);
    void applyPortState();
    void updateBusyControls();

    // Settings.
    void onSetClicked();
    void onReadClicked();
    void onSaveProfileClicked();
    void onLoadProfileClicked();
    void applyModel();
    void clearValues();
    QWidget* controlWidget(EControl control) const;
    int controlIndices(int (&indices)[kControlCount]) const;
    SControlState controlState() const;
    bool askForMissingValue();
    void storeControls(SBsSettings* record) const;
    bool recordFromControls(SBsSettings* record);
    void showRecord(const SBsSettings& record);
    void markDiffering(const std::vector<std::string>& members);
    void finishVerify();
    void rememberPort(const QString& path);
    bool saveExchange();
    void refuseField(QLineEdit* field, const QString& message);
    void showSettings();
    void loadEdits();
    void startReadBack();

    // Catalogue.
    void loadCatalogue(int family);
    void reloadCatalogue(int family);
    void fillBrandList(int shownBrand);
    void fillModelList(int brandSlot, int shownModel);
    void onBrandActivated(int brand);
    void onModelActivated(int model);

    // Notifications.
    void appendLog(const QString& text);
    void onDialogueStarted(int kind);
    void onDialogueProgress(int kind, int step, int steps, const std::string& what);
    void onDialogueFailed(const SNotification& note);
    void onDialogueEnded(int kind, int linesSent);

    std::unique_ptr<Ui::ConfigPage> m_ui;
    Options m_options;
    // Made before and gone after everything the link's workers touch (the
    // settings record): the main window waits for them before the page goes.
    CStationLink m_link;
    CTallyCatalogue m_catalogue;
    std::vector<SSerInfo> m_ports;
    int m_portOpen = 0;
    SBsSettings m_settings;
    int m_channel = 0;
    int m_password = 0;

    std::unique_ptr<PortMonitor> m_monitor;
    QTimer* m_portSettle = nullptr; // lists the ports again after adapters came or went

    // Where the port, the station and the dialogues stand; whether the values
    // on the page are this station's.
    SettingsPageModel m_model;
    // What the station held at the last read-back: profiles and verify are
    // compared with it.
    SBsSettings m_stationValues;
    // Verify after write: what was written, and how far the check has come.
    SBsSettings m_written;
    enum class EVerify { kNone, kAwaitWrite, kAwaitRead } m_verify = EVerify::kNone;
    std::vector<std::string> m_marked; // member names shown as differing
    QString m_openPath;                // the port opened last (listed or typed)

    QLabel* m_status = nullptr;
    QPushButton* m_readButton = nullptr;
    QPushButton* m_saveProfileButton = nullptr;
    QPushButton* m_loadProfileButton = nullptr;
    QCheckBox* m_verifyCheck = nullptr;
    ProfileChooser m_chooseProfile = nullptr;
};

// Selects item `index` of `combo`, or no item when the list has no such item.
void SelectItem(QComboBox* combo, int index);

} // namespace qlx::ui
