// The settings page (tab "常规设置"): opens and closes the port, shows the
// dialogue with the station in its log pane, shows the settings read back and
// writes the operator's changes with the Set button.
#pragma once

#include "link/port_discovery.h"
#include "protocol/notify.h"
#include "protocol/settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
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
    };

    // Lists the ports (logging each), loads the family-2 catalogue and fills
    // the fixed lists; every settings control starts disabled.
    explicit ConfigPage(Options options, QWidget* parent = nullptr);
    ~ConfigPage() override;

    // One notification of the core, on the user-interface thread (PageSink).
    void handleNotification(const SNotification& note);

    bool portOpen() const { return m_portOpen != 0; }
    // The one settings record; the read-back and write-down workers write into
    // it while they run.
    const SBsSettings& settings() const { return m_settings; }
    int channelValue() const { return m_channel; }
    int passwordValue() const { return m_password; }
    const std::vector<SSerInfo>& ports() const { return m_ports; }
    // Wait after an adapter came or went before the ports are listed again.
    static constexpr int kPortSettleMs = 500;

    // True while a read-back or write-down started here has not ended.
    bool dialogueBusy() const { return m_dialoguesRunning > 0 || m_launchesPending > 0; }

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
    bool saveExchange();
    void refuseField(QLineEdit* field, const QString& message);
    void fillRecordFromControls();
    void showSettings();
    void loadEdits();
    void startReadBack();

    // Catalogue.
    void reloadCatalogue(int family);
    void fillModelList(int brandSlot);
    void onBrandActivated(int brand);
    void onModelActivated(int model);
    void setTallyListsEnabled(bool enable);

    // Notifications.
    void appendLog(const QString& text);
    void onDialogueStarted(int kind);
    void onDialogueProgress(int kind, int step, int steps);
    void onDialogueEnded(int kind);
    void onResultOutsideDialogue();

    std::unique_ptr<Ui::ConfigPage> m_ui;
    Options m_options;
    std::vector<SSerInfo> m_ports;
    int m_portOpen = 0;
    SBsSettings m_settings;
    int m_channel = 0;
    int m_password = 0;

    std::unique_ptr<PortMonitor> m_monitor;
    QTimer* m_portSettle = nullptr; // lists the ports again after adapters came or went

    // Dialogues on the link as the queued notifications tell them, and those
    // started here whose start has not been reported yet: the record is left
    // alone and Set stays disabled while either is above 0.
    int m_dialoguesRunning = 0;
    int m_launchesPending = 0;
};

// Selects item `index` of `combo`, or no item when the list has no such item.
void SelectItem(QComboBox* combo, int index);

} // namespace qlx::ui
