// The settings page (tab "常规设置"): opens and closes the port, shows the
// dialogue with the station in its log pane, shows the settings read back and
// writes the operator's changes with the Set button. Every decision is the
// page model's (SettingsPageModel); this page reports each operator action
// and notification to it, carries out what it answers (the port, the
// workers, message boxes, the file dialog, the settle timer) and renders its
// view.
//
// The page owns the window's station link. The main window sets the link's
// sink, hands the link to the import page and closes it, waiting for the
// workers, before the pages go.
#pragma once

#include "link/port_discovery.h"
#include "link/timings.h"
#include "pages/settings_page_model.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "ui/page_layer.h"
#include "ui/remembered_settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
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

    // Puts the focus into the port box, where the operator starts (the
    // window does when it opens).
    void focusPortBox();

    // The station link of the window: its port, its dialogues, its state.
    CStationLink& link() { return m_link; }

    bool portOpen() const { return m_model.PortState() != EPortState::kClosed; }
    // The device path (or typed name) of the open port; "" when closed.
    QString openPortPath() const { return QString::fromStdString(m_model.OpenPortPath()); }
    // Whether this window's production run holds the port opened by a path.
    void setProductionPortQuery(std::function<bool(const std::string& path)> query)
    {
        m_model.SetProductionPortQuery(std::move(query));
    }
    // The one settings record; the read-back and write-down workers write into
    // it while they run.
    const SBsSettings& settings() const { return m_model.Record(); }
    // The channel as Set last accepted it.
    int channelValue() const { return m_model.ChannelValue(); }
    const std::vector<SSerInfo>& ports() const { return m_model.Ports(); }
    // Wait after an adapter came or went before the ports are listed again.
    static constexpr int kPortSettleMs = SettingsPageModel::kPortSettleMs;

    // True while a read-back or write-down started here has not ended.
    bool dialogueBusy() const { return m_model.Busy(); }
    const SettingsPageModel& model() const { return m_model; }

    // The status line's text.
    QString statusText() const { return QString::fromStdString(m_model.StatusText()); }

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
    bool unwrittenChanges() const { return m_model.UnwrittenChanges(); }

signals:
    // Whether the import page's buttons may be used (a port is open).
    void importEnableChanged(bool enable);

private:
    // Carries out what the model answered, then renders its view.
    void run(const SSettingsReaction& reaction);
    void render();
    void renderPortBox(const SSettingsView& view);
    // Keeps the focus off 关闭端口 once the port has opened (see the .cpp).
    void moveFocusAfterOpen(const SSettingsView& view, bool justOpened);
    QWidget* controlWidget(EControl control) const;
    void appendLog(const std::string& line);

    std::unique_ptr<Ui::ConfigPage> m_ui;
    Options m_options;
    // Made before and gone after everything the link's workers touch (the
    // model's settings record): the main window waits for them before the
    // page goes.
    CStationLink m_link;
    RememberedSettings m_remembered;
    SettingsPageModel m_model;

    std::unique_ptr<PortMonitor> m_monitor;
    QTimer* m_portSettle = nullptr; // lists the ports again after adapters came or went
    // Widgets set from the view do not report back to the model.
    bool m_rendering = false;
    bool m_importEnabled = false;
    // The port was opened from the connection row; the focus moves on to
    // the first setting once the settings can be changed.
    bool m_focusAfterOpen = false;

    QLabel* m_status = nullptr;
    QPushButton* m_readButton = nullptr;
    QPushButton* m_saveProfileButton = nullptr;
    QPushButton* m_loadProfileButton = nullptr;
    QCheckBox* m_verifyCheck = nullptr;
    ProfileChooser m_chooseProfile = nullptr;
};

} // namespace qlx::ui
