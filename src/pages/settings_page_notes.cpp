// The settings page model: what each notification of the core does to the
// page, and the check after a write.
#include "pages/settings_page_model.h"

#include "link/port_failure.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

namespace qlx::pages
{

SSettingsReaction SettingsPageModel::OnNotification(const SNotification& note)
{
    SSettingsReaction r;
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        Log(r, note.text);
        break;
    case WM_CFG_GETRESULT:
        OnReadBackResult(note.flag != 0, note.connection, r);
        break;
    case WM_CFG_SETRESULT:
        OnWriteResult(note.flag != 0, r);
        break;
    case WM_CFG_SHOWSETTINGS:
        // Only values of the station connected now reach the controls.
        if (ValuesShown() && note.connection == m_station.ValuesConnection())
            ShowSettings();
        break;
    case WM_CFG_CONNECTED:
        Connected();
        if (m_station.Port() != EPortState::kClosed)
            StartReadBack(r);
        break;
    case WM_LINK_BANNER:
        Banner(note.flag, note.step, note.connection);
        m_verify.Drop();
        ClearValues();
        break;
    case WM_DLG_FAILED:
        DialogueFailed(note.flag, note.step, note.steps, note.text, note.cause);
        // The step and cause go to the pane as well: the status line shows
        // only the last one.
        Log(r, FailureWords(note.flag, note.step, note.steps, note.text, note.cause) + "\r\n");
        break;
    case WM_CFG_RELOADTALLY:
        ReloadCatalogue(m_options.linkFamily ? m_options.linkFamily() : m_station.Family());
        break;
    case WM_DLG_STARTED:
        DialogueStarted(note.flag);
        if (note.flag == kDialogueReadBack || note.flag == kDialogueWriteDown ||
            note.flag == kDialogueImport)
            m_progress = SProgressView{true, 0, 0, DialogueWords(note.flag)};
        break;
    case WM_DLG_PROGRESS:
        DialogueProgress(note.flag, note.step, note.steps, note.text);
        m_progress.visible = true;
        m_progress.step = note.step;
        m_progress.steps = note.steps > 0 ? note.steps : 1;
        break;
    case WM_DLG_ENDED:
        m_progress.visible = false;
        // With no worker left alive nothing started here can still be on
        // its way.
        if (DialogueEnded(note.flag, note.step,
                          m_options.workersIdle ? m_options.workersIdle()
                                                : WorkersRunning() == 0)) {
            // A replayed script may have changed anything: the page shows
            // the station's values again only after reading them.
            ClearValues();
            Log(r, "导入已改变基站设置，重新读取…\r\n");
            StartReadBack(r);
        }
        break;
    case WM_LINK_LOST:
        OnLinkLost(note.text, r);
        break;
    default:
        break;
    }
    return r;
}

void SettingsPageModel::OnReadBackResult(bool ok, uint32_t connection, SSettingsReaction& r)
{
    ReadBackResult(ok, connection);
    // The values of a read-back of a connection since ended (the station
    // restarted as it finished) are nobody's: the login of the new
    // connection reads again.
    if (ok && connection != m_station.Connection())
        return;
    if (!ok) {
        r.postedLines.push_back("获取配置失败！\r\n");
        if (connection == m_station.Connection()) {
            m_verify.Drop();
            ClearValues();
        }
        return;
    }
    if (!ValuesShown()) {
        r.postedLines.push_back("获取配置成功！\r\n");
        return;
    }
    // The worker has written its last value before this result.
    m_stationValues = m_settings;
    const std::string unread =
        UnknownControlWords(m_settings, m_station.Family(), m_station.Version());
    const std::string unshowable = UnshowableControlWords(ShownState(m_settings), m_settings,
                                                          m_station.Family(), m_station.Version());
    const bool complete = unread.empty() && unshowable.empty();
    if (m_verify.AwaitingRead()) {
        // The check's own lines follow at once, so that the pane's last
        // words are its outcome, never a bare "read" that reads as one.
        Log(r, complete ? "获取配置成功！\r\n" : "获取配置不完整！\r\n");
    } else {
        r.postedLines.push_back(complete ? "获取配置成功！\r\n" : "获取配置不完整！\r\n");
    }
    // Posted, so that they come after the result line: the pane's last
    // words say what the page could not fill, and that a failure is still
    // there to be looked into.
    if (!unread.empty())
        r.postedLines.push_back("以下设置未能从基站读出，页面上留空，请选择后再按“设置”：" +
                                unread + "\r\n");
    if (!unshowable.empty())
        r.postedLines.push_back(
            "以下设置的值超出页面可选的范围，页面上留空或照原样显示，请改正后再按“设置”：" +
            unshowable + "\r\n");
    if (!LastFailure().empty())
        r.postedLines.push_back("注意：" + LastFailure() +
                                "。页面上是其后重新读出的设置，请核对。\r\n");
    if (m_verify.AwaitingRead()) {
        FinishVerify(r);
    } else {
        m_marked.clear();
        // Only a read that filled the page is a success; one that left
        // settings out is said as such below.
        if (complete)
            m_station.SayOutcome("获取配置成功");
    }
    SayIncompleteRead(unread, unshowable);
}

void SettingsPageModel::SayIncompleteRead(const std::string& unread, const std::string& unshowable)
{
    // A failure held already is the older news and stays; so does a verify's.
    // A verify passed just now is no outcome of a read that left settings
    // out: the incomplete read is said instead.
    if (unread.empty() && unshowable.empty())
        return;
    m_station.SayOutcome("");
    if (!m_station.LastFailure().empty())
        return;
    std::string words = "读取不完整：";
    if (!unread.empty())
        words += unread + "未能读出";
    if (!unshowable.empty())
        words += (unread.empty() ? "" : "；") + unshowable + "的值超出范围";
    m_station.SayFailure(words + "，请改正后再按“设置”");
}

void SettingsPageModel::OnWriteResult(bool ok, SSettingsReaction& r)
{
    WriteResult(ok);
    r.postedLines.push_back(ok ? "配置成功！\r\n" : "配置失败！\r\n");
    if (ok) {
        m_stationValues = m_settings;
        m_marked.clear();
        m_station.SayOutcome("配置成功");
    }
    if (m_verify.WriteEnded(ok))
        StartReadBack(r);
}

void SettingsPageModel::ShowSettings()
{
    ShowRecord(m_settings);
    m_settings.shownBrand = m_settings.switcherBrand;
    m_settings.shownModel = m_settings.switcherModel;
    StationShown(ControlState());
}

void SettingsPageModel::OnLinkLost(const std::string& why, SSettingsReaction& r)
{
    if (m_station.Port() == EPortState::kClosed)
        return;
    const std::string words = SystemFailureWords(why);
    Log(r, "端口已断开：" + words + "。已关闭端口。\r\n");
    ClosePort(r);
    PortLost(words);
}

void SettingsPageModel::FinishVerify(SSettingsReaction& r)
{
    const SVerifyOutcome outcome =
        m_verify.Finish(m_settings, m_station.Family(), m_station.Version());
    m_marked = outcome.differing;
    for (const std::string& line : outcome.paneLines)
        Log(r, line);
    // The status line keeps a failure until the operator reads or writes
    // again: the log pane's lines scroll away under the read-back's own.
    if (outcome.passed)
        m_station.SayOutcome(outcome.status);
    else
        m_station.SayFailure(outcome.status);
}

} // namespace qlx::pages
