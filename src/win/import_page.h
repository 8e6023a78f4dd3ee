// The import page (tab 导入配置, dialog 130): the script's path, typed or
// chosen with 打开, 导入 replaying it on the window's station link, the
// status line, the progress bar and the log pane that the replay writes to.
// Its state is the import page model's, as in the Qt window: this page maps
// it onto the controls, hands the operator's actions and the core's
// notifications to the model and carries out what it answers. The
// notifications arrive as posted messages (WindowSink): only this window's
// thread touches the controls.
#pragma once

#include "win/dialog_text.h"
#include "win/focus_keeper.h"
#include "win/log_pane.h"
#include "win/page_dialog.h"
#include "win/page_tool_tips.h"
#include "win/remembered_registry.h"

#include "pages/import_page_model.h"
#include "protocol/notify.h"
#include "protocol/station_link.h"

#include <functional>
#include <optional>
#include <string>

namespace qlx::win
{

class CImportPage final : public CDialogWindow
{
public:
    // `scriptPath` fills the path field (demo mode's example script).
    // `link`: the window's station link, the settings page's, which outlives
    // the page and whose workers the window waits for before the page goes.
    CImportPage(std::string scriptPath, CStationLink& link)
        : m_scriptPath(std::move(scriptPath)), m_link(link)
    {
    }
    ~CImportPage() override;

    HWND Create(HWND tab);

    // Whether the settings page holds changes not yet written: 导入 asks
    // before the read-back after the replay replaces them.
    void SetUnwrittenChangesQuery(std::function<bool()> query)
    {
        m_unwrittenChanges = std::move(query);
    }

    // The notifications this page takes (WindowSink filter).
    static bool Takes(int code);

    // The log pane is brought up to date this long after a text came, as on
    // the settings page.
    static constexpr UINT kLogFlushMs = CLogPaneQueue::kFlushMs;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void OnInit();
    void OnCommand(int id, int code);
    void Apply(const pages::SImportReaction& reaction);
    std::string ChooseScript();
    void QueueLogText(const std::string& text);
    // The model's view put onto the controls: only what changed.
    void Render();

    std::string m_scriptPath;
    CStationLink& m_link;
    std::function<bool()> m_unwrittenChanges;
    CRegistryValues m_remembered;
    pages::ImportPageModel m_model;
    std::optional<pages::SImportView> m_shown;
    // Set while the page changes its own controls: what they report then is
    // not the operator's.
    bool m_rendering = false;
    CPageToolTips m_toolTips;
    CFocusKeeper m_focusKeeper;
    HBRUSH m_failedBrush = nullptr; // behind a status line that tells of a failure
    static constexpr UINT_PTR kLogFlushTimer = 1;
    CLogPaneQueue m_logQueue{kLogFlushTimer};
};

} // namespace qlx::win
