#include "pages/station_status.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"

namespace qlx::pages
{

void CStationStatus::PortOpened(const std::string& portName, uint32_t connection)
{
    m_port = EPortState::kWaiting;
    m_connection = connection;
    m_portName = portName;
    m_family = -1;
    m_version = 0;
    OperatorActed();
    ForgetValues();
}

void CStationStatus::PortClosed()
{
    m_port = EPortState::kClosed;
    OperatorActed();
    ForgetValues();
}

void CStationStatus::PortLost(const std::string& why)
{
    m_port = EPortState::kClosed;
    m_lastFailure = "端口 " + m_portName + " 已断开" + (why.empty() ? "" : "：" + why);
    m_lostPortFailure = m_lastFailure;
    m_lastOutcome.clear();
    ForgetValues();
}

void CStationStatus::Banner(int family, int version, uint32_t connection)
{
    // A restart, or another station on the same port: nothing on the page
    // is known to be this station's.
    if (m_port == EPortState::kClosed)
        return;
    // A failure stays: a station that restarts in the middle of a write-down
    // must not have its "partly written" wiped by the login that follows.
    m_port = EPortState::kLoggingIn;
    m_family = family;
    m_version = version;
    m_connection = connection;
    m_lastOutcome.clear(); // it was the previous start-up's
    ForgetValues();
}

void CStationStatus::Connected()
{
    if (m_port != EPortState::kClosed)
        m_port = EPortState::kConnected;
}

void CStationStatus::DialogueStarted(int kind)
{
    ++m_running;
    if ((kind == kDialogueReadBack || kind == kDialogueWriteDown) && m_launchesPending > 0)
        --m_launchesPending;
    m_busyKind = kind;
    m_step = 0;
    m_steps = 0;
    m_what.clear();
    m_lastOutcome.clear();
    // The read-back that follows a login or an import runs by itself and
    // leaves a failure where it is; an import is the operator's own doing.
    if (kind == kDialogueImport)
        m_lastFailure.clear();
}

void CStationStatus::DialogueProgress(int kind, int step, int steps, const std::string& what)
{
    m_busyKind = kind;
    m_step = step;
    m_steps = steps;
    m_what = what;
}

void CStationStatus::DialogueFailed(int kind, int step, int steps, const std::string& what,
                                    int cause)
{
    // The first failure since the operator last acted stays: a lost port is
    // the root of whatever fails after it, and a failure of a dialogue that
    // ran by itself must not bury the one the operator has not seen yet.
    // Later ones reach the log pane all the same, but for a write-down that
    // failed as the port went: the status line must keep saying that the
    // station may hold part of it, as it does for a restart or silence.
    if (!m_lastFailure.empty()) {
        if (kind == kDialogueWriteDown && !m_lostPortFailure.empty() &&
            m_lastFailure == m_lostPortFailure)
            m_lastFailure += "；" + FailureWords(kind, step, steps, what, cause);
        return;
    }
    m_lastFailure = FailureWords(kind, step, steps, what, cause);
}

bool CStationStatus::DialogueEnded(int kind, int linesSent, bool workersIdle)
{
    if (m_running > 0)
        --m_running;
    if (m_running == 0)
        m_busyKind = -1;
    if (m_running == 0 && workersIdle)
        m_launchesPending = 0;
    if (kind == kDialogueImport && linesSent > 0 && m_port == EPortState::kConnected) {
        ForgetValues();
        return true;
    }
    return false;
}

void CStationStatus::ReadBackResult(bool ok, uint32_t connection)
{
    // A read-back that finds no station logged in answers without taking
    // the link: its launch is over.
    if (m_running == 0 && m_launchesPending > 0)
        --m_launchesPending;
    // A result of another connection (a read-back that ended as the station
    // restarted) says nothing about the station on the line now.
    if (connection != m_connection)
        return;
    if (ok && m_port == EPortState::kConnected) {
        m_values = EValuesFrom::kStation;
        m_valuesConnection = connection;
    } else if (!ok) {
        ForgetValues();
    }
}

void CStationStatus::WriteResult(bool ok)
{
    if (m_running == 0 && m_launchesPending > 0)
        --m_launchesPending;
    // What the page wrote is what the station holds now.
    if (ok && m_values != EValuesFrom::kNone)
        m_values = EValuesFrom::kStation;
}

void CStationStatus::ProfileLoaded()
{
    OperatorActed();
    if (ValuesShown())
        m_values = EValuesFrom::kProfile;
}

void CStationStatus::StationShown(const SControlState& state)
{
    if (ValuesShown())
        m_stationShown = state;
}

std::string CStationStatus::StationWords() const
{
    return std::string(FamilyWords(m_family)) + "，固件版本 " + VersionWords(m_version);
}

std::string CStationStatus::StatusText(bool unwritten) const
{
    std::string text;
    switch (m_port) {
    case EPortState::kClosed:
        text = "端口未打开";
        // A newcomer's first screen says what to do next, where they look.
        if (m_lastFailure.empty())
            text += kClosedHint;
        break;
    case EPortState::kWaiting:
        text = "端口 " + m_portName + " 已打开，等待基站开机…（请给基站上电）";
        break;
    case EPortState::kLoggingIn:
        text = "检测到基站 " + StationWords() + "，正在登录…";
        break;
    case EPortState::kConnected:
        text = "已连接 " + StationWords();
        break;
    }
    // A failure comes first and stays while later dialogues run; a closed
    // port ends whatever was running.
    if (!m_lastFailure.empty())
        text += "　|　" + m_lastFailure;
    const bool closedByFailure = m_port == EPortState::kClosed && !m_lastFailure.empty();
    if (!closedByFailure && m_running > 0 && m_busyKind >= 0) {
        text += "　|　";
        text += m_step > 0 ? "正在" + StepWords(m_busyKind, m_step, m_steps, m_what)
                           : std::string("正在") + DialogueWords(m_busyKind) + "…";
    } else if (m_lastFailure.empty() && ValuesShown() && m_values == EValuesFrom::kProfile) {
        text += "　|　页面上是载入的配置，按“设置”写入基站";
    } else if (m_lastFailure.empty() && unwritten) {
        text += "　|　有未写入的修改（已标出），按“设置”写入基站";
    } else if (m_lastFailure.empty() && !m_lastOutcome.empty() && m_port != EPortState::kClosed) {
        text += "　|　" + m_lastOutcome;
    }
    return text;
}

} // namespace qlx::pages
