// The import page (tab 导入配置, dialog 130): the script's path, 打开 and
// 导入, the status line and the log pane that the replay writes to.
#pragma once

#include "win/page_dialog.h"

#include "protocol/notify.h"

#include <string>

namespace qlx::win
{

class CImportPage final : public CDialogWindow
{
public:
    explicit CImportPage(std::string scriptPath) : m_scriptPath(std::move(scriptPath)) {}

    HWND Create(HWND tab);

    // The notifications this page takes (WindowSink filter).
    static bool Takes(int code);

protected:
    INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void OnInit();
    void OnNotification(const SNotification& note);
    void ApplyState();

    std::string m_scriptPath;
    bool m_importEnabled = false; // WM_IMP_ENABLE: the settings page has a port open
};

} // namespace qlx::win
