#include "pages/import_page_model.h"

#include "diag/log.h"
#include "link/worker.h"
#include "platform/platform.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/script_import.h"
#include "protocol/station_link.h"

#include <filesystem>
#include <system_error>

namespace qlx::pages
{

SImportReaction ImportPageModel::OnNotification(const SNotification& note)
{
    SImportReaction reaction;
    switch (note.code) {
    case WM_IMP_APPENDLOG:
        // The connection's lines carry the time, as in the settings pane; the
        // replay's own lines are the station tool's, its start line timed.
        reaction.logTexts.push_back(
            note.flag == kImportConnectionLine ? TimeOfDayNow() + " " + note.text : note.text);
        if (note.pair)
            PairDone(*note.pair, reaction);
        if (note.flag == kImportCannotOpen)
            m_replay.cannotOpen = true;
        if (note.flag == kImportMalformedLine)
            m_replay.malformedLine = note.step;
        break;
    case WM_IMP_ENABLE:
        reaction = SetPortOpen(note.flag != 0);
        break;
    case WM_DLG_STARTED:
        ++m_dialoguesRunning;
        if (note.flag == kDialogueImport) {
            m_replay = SReplayState{};
            m_replay.running = true;
            m_view.status = "正在导入…";
            m_view.statusFailed = false;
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
            m_view.statusFailed = true;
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
            ReplayEnded(note.step);
        }
        UpdateButtons();
        break;
    default:
        break;
    }
    return reaction;
}

SImportReaction ImportPageModel::SetPortOpen(bool open)
{
    SImportReaction reaction;
    // The pane's last words were the station's 连接成功: they must not stand
    // for a port that is gone.
    if (m_portOpen && !open) {
        reaction.logTexts.push_back(TimeOfDayNow() + " 端口已关闭\r\n");
        // The failure was that station's; the next one starts clean.
        m_view.statusFailed = false;
    }
    m_portOpen = open;
    UpdateButtons();
    return reaction;
}

void ImportPageModel::UpdateButtons()
{
    // Choosing a script needs no station; replaying it needs a script, the
    // open port and a free link. A disabled 导入 says which is missing.
    m_view.browseEnabled = true;
    const bool haveScript = m_view.path.find_first_not_of(" \t") != std::string::npos;
    m_view.importEnabled = haveScript && m_portOpen && m_dialoguesRunning == 0;
    std::string why;
    const auto add = [&why](const char* words) {
        why += (why.empty() ? "" : "；") + std::string(words);
    };
    if (!haveScript)
        add("请先按“打开”选择配置文件");
    if (!m_portOpen)
        add("请先在“常规设置”页打开端口并给基站上电");
    else if (m_dialoguesRunning > 0)
        add("正在与基站通信，请等它结束");
    m_view.importToolTip = why;
}

void ImportPageModel::PairDone(const SImportPairOutcome& pair, SImportReaction& reaction)
{
    ++(pair.passed ? m_replay.pairsPassed : m_replay.pairsFailed);
    if (!pair.passed)
        reaction.logTexts.push_back("    " + PairOutcomeWords(pair) + "\r\n");
}

void ImportPageModel::ReplayEnded(int sent)
{
    // A failure said during the replay stays on the status line.
    if (m_replay.failed)
        return;
    if (m_replay.cannotOpen) {
        const std::string name = FileNameOfPath(m_replayPath);
        m_view.status = "文件无法打开：" + (name.empty() ? std::string("未选择文件") : name);
        m_view.statusFailed = true;
        return;
    }
    if (m_replay.malformedLine > 0) {
        // The lines before it went to the station, the rest of the script
        // did not: a replay that stopped, in the failure colour.
        m_view.status = "导入中止：第 " + std::to_string(m_replay.malformedLine) +
                        " 行格式错误，已发送 " + std::to_string(sent) + " 行";
        if (m_replay.pairsFailed > 0)
            m_view.status += "，" + std::to_string(m_replay.pairsFailed) + " 对失败";
        m_view.statusFailed = true;
        return;
    }
    m_view.status = "导入结束：发送 " + std::to_string(sent) + " 行";
    m_view.statusFailed = m_replay.pairsFailed > 0;
    if (m_replay.pairsFailed > 0)
        m_view.status += "，" + std::to_string(m_replay.pairsFailed) + " 对失败";
    else if (m_replay.pairsPassed > 0)
        m_view.status += "，全部成功";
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

SImportReaction ImportPageModel::ImportPressed(bool haveLink, bool unwrittenChanges)
{
    SImportReaction reaction;
    m_asked = false;
    if (!haveLink || !m_view.importEnabled)
        return reaction;
    if (unwrittenChanges) {
        m_asked = true;
        reaction.ask =
            SImportQuestion{"“常规设置”页上有尚未写入基站的修改。导入后会重新读取基站的设置，"
                            "这些修改将丢失。\n\n确定不写入就导入吗？",
                            "不写入，导入", "不导入"};
        return reaction;
    }
    // The path goes to the replay as it stands: the replay itself refuses an
    // over-long path or one it cannot read with its own log line
    // ("文件无法打开"), the way the command line's import does.
    reaction.startReplay = m_view.path;
    m_replayPath = m_view.path;
    return reaction;
}

SImportReaction ImportPageModel::ImportConfirmed()
{
    // Only the answer to a question just asked, and only while 导入 could
    // still be pressed (the port may have gone while the box was open).
    const bool asked = m_asked;
    m_asked = false;
    if (!asked)
        return {};
    return ImportPressed(true, false);
}

std::string PairOutcomeWords(const SImportPairOutcome& pair)
{
    const std::string expected = "期望“" + pair.expected + "”，";
    if (pair.cause == kCausePortLost)
        return expected + CauseWords(kCausePortLost);
    if (pair.cause == kCauseNoAnswer && pair.reply.empty())
        return expected + "基站无应答";
    // Line ends, tabs and runs of spaces of the reply read as one space.
    std::string reply;
    for (char c : pair.reply) {
        const bool space = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (space && (reply.empty() || reply.back() == ' '))
            continue;
        reply += space ? ' ' : c;
    }
    while (!reply.empty() && reply.back() == ' ')
        reply.pop_back();
    if (reply.empty())
        return expected + "基站无应答";
    if (reply.size() > static_cast<size_t>(kPairReplyShown))
        reply = CutAtCharBoundary(reply, kPairReplyShown) + "…";
    return expected + "收到“" + reply + "”";
}

std::string FileNameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

bool CarryOutOnLink(const SImportReaction& reaction, CStationLink& link)
{
    if (!reaction.startReplay)
        return false;
    return StartWorker([&link, path = *reaction.startReplay] { ImportScript(link, path.c_str()); });
}

} // namespace qlx::pages
