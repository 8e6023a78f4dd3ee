// The main window (dialog 102): the tab control with the three pages, the
// About item in the system menu, and the guarded close. Closing (close box,
// Alt+F4, Escape: all arrive as IDCANCEL) asks first while the link is busy,
// then closes the window's station link, removes the notification sink and
// frees what was posted but not yet handled, before the pages go.
#pragma once

#include "win/import_page.h"
#include "win/page_dialog.h"
#include "win/page_layout.h"
#include "win/page_tool_tips.h"
#include "win/production_page.h"
#include "win/remembered_registry.h"
#include "win/settings_page.h"
#include "win/window_sink.h"

#include "link/port_discovery.h"
#include "link/timings.h"
#include "pages/close_questions.h"
#include "protocol/station_link.h"

#include <string>
#include <vector>

namespace qlx::win
{

class CMainWindow final : public CDialogWindow
{
public:
    struct Options {
        std::vector<SSerInfo> fixedPorts; // the demo station, listed first on both port pages
        std::string scriptPath;           // filled into the import page's path field
        bool watchPorts = true;           // follow adapters plugged in or out
        // The link's timings: the standard ones against a real station; tests
        // and the pictures shorten them for simulated stations.
        SLinkTimings linkTimings;
        // The production page's workers: the program (found beside this one
        // when empty) and what goes before "write" (simulated stations:
        // "--fast-link").
        std::string workerProgram;
        std::vector<std::string> workerOptions;
    };

    explicit CMainWindow(Options options);
    ~CMainWindow() override;

    // Creates the window, its pages and the link to the core; nullptr when the
    // dialog could not be made. The window ends the message loop
    // (PostQuitMessage) when it is destroyed.
    HWND Create();

    // Keys the dialog manager does not know: Ctrl+Tab and Ctrl+Shift+Tab
    // switch pages, as in every tabbed Windows dialog; F5, Ctrl+S and Ctrl+O
    // on the settings page. True when handled.
    bool PreTranslate(const MSG& msg);

    // The pages, by their tab index: 0 常规设置, 1 导入配置, 2 批量配置.
    HWND Page(int index) const;
    static constexpr int kPageCount = 3;

    // The window's link to its station. It lives as long as the window
    // object, past the close of the window itself.
    CStationLink& Link() { return m_link; }

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // F5, Ctrl+S or Ctrl+O on the settings page: true when it was one.
    bool PressSettingsShortcut(const MSG& msg);
    void OnInit();
    void CaptureLayouts();
    void LayOut();
    void PlacePages();
    void PlaceHelpButton();
    void OnMinMaxInfo(MINMAXINFO* info) const;
    void ShowSelectedPage();
    void OnCancel();
    pages::SCloseState CloseState() const;
    bool HandOnToPage(WPARAM wparam, LPARAM lparam);
    void OnEnter();
    void ShutDown();

    Options m_options;
    // Before the pages and the sink, so that it goes after them: its workers
    // have ended by then (ShutDown waits for them).
    CStationLink m_link;
    CSettingsPage m_settingsPage;
    CImportPage m_importPage;
    CProductionPage m_productionPage;
    WindowSink m_sink;
    pages::CloseQuestions m_closeQuestions;
    bool m_sinkInstalled = false;
    CRegistryValues m_remembered;
    // Each page's controls following its size; empty until the pages exist.
    CPageLayout m_layouts[kPageCount];
    bool m_laidOut = false;
    bool m_startMaximised = false; // left maximised the last time
    CPageToolTips m_toolTips;      // 帮助's
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    // The tab whose page was shown last; -1 until the first change, so that
    // the first change is always carried out.
    int m_rememberedTab = -1;
};

} // namespace qlx::win
