#include "ui/model/import_page_model.h"

#include "platform/platform.h"
#include "protocol/dialogue_words.h"

#include <filesystem>
#include <system_error>

namespace qlx::ui
{

SImportReaction ImportPageModel::OnNotification(const SNotification& note)
{
    SImportReaction reaction;
    switch (note.code) {
    case WM_IMP_APPENDLOG:
        reaction.logTexts.push_back(note.text);
        break;
    case WM_IMP_ENABLE:
        SetPortOpen(note.flag != 0);
        break;
    case WM_DLG_STARTED:
        ++m_dialoguesRunning;
        if (note.flag == kDialogueImport) {
            m_replay = SReplayState{};
            m_replay.running = true;
            m_view.status = "正在导入…";
            m_view.progressVisible = true;
            m_view.step = 0;
            m_view.steps = 0; // how many lines go is known at the first step
        }
        UpdateButtons();
        break;
    case WM_DLG_PROGRESS:
        if (note.flag == kDialogueImport) {
            m_replay.step = note.step;
            m_replay.steps = note.steps;
            m_view.status = "正在" + StepWords(note.flag, note.step, note.steps, note.text);
            m_view.progressVisible = true;
            m_view.step = note.step;
            m_view.steps = note.steps > 0 ? note.steps : 1;
        }
        break;
    case WM_DLG_FAILED:
        // The failure stays on the status line after the replay ends.
        if (note.flag == kDialogueImport) {
            m_replay.failed = true;
            m_view.status = FailureWords(note.flag, note.step, note.steps, note.text, note.cause);
        }
        break;
    case WM_DLG_ENDED:
        if (m_dialoguesRunning > 0)
            --m_dialoguesRunning;
        if (note.flag == kDialogueImport) {
            m_replay.running = false;
            m_replay.sent = note.step;
            m_view.progressVisible = false;
            if (!m_replay.failed)
                m_view.status = "导入结束：共发送 " + std::to_string(note.step) + " 行";
        }
        UpdateButtons();
        break;
    default:
        break;
    }
    return reaction;
}

void ImportPageModel::SetPortOpen(bool open)
{
    m_portOpen = open;
    UpdateButtons();
}

void ImportPageModel::UpdateButtons()
{
    // Choosing a script needs no station; replaying it needs the open port
    // and a free link.
    m_view.browseEnabled = true;
    m_view.importEnabled = m_portOpen && m_dialoguesRunning == 0;
}

SImportReaction ImportPageModel::FileChosen(const std::string& path)
{
    SImportReaction reaction;
    m_view.path = path;
    if (!path.empty()) {
        m_folder = FolderOfPath(path);
        reaction.rememberFolder = m_folder;
    }
    return reaction;
}

SImportReaction ImportPageModel::ImportPressed(bool haveLink) const
{
    SImportReaction reaction;
    // The path goes to the replay as it stands: the replay itself refuses an
    // empty or over-long path with its own log line ("文件无法打开"), the way
    // the command line's import does.
    if (haveLink && m_view.importEnabled)
        reaction.startReplay = m_view.path;
    return reaction;
}

std::string FolderOfPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path whole = PathFromUtf8(path);
    const std::filesystem::path absolute = std::filesystem::absolute(whole, error);
    if (!error)
        whole = absolute;
    const std::u8string folder = whole.parent_path().u8string();
    return std::string(folder.begin(), folder.end());
}

} // namespace qlx::ui
