#include "ui/model/settings_page_model.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/link_state.h"
#include "protocol/notify.h"

#include <cstdio>

namespace qlx::ui
{
namespace
{

struct SMemberControl {
    const char* name;
    int32_t SBsSettings::*member;
    EControl control;
};

constexpr SMemberControl kMembers[] = {
    {"channel", &SBsSettings::channel, EControl::kChannel},
    {"sceneLevel", &SBsSettings::sceneLevel, EControl::kScene},
    {"bgSuppressOn", &SBsSettings::bgSuppressOn, EControl::kBgSuppress},
    {"bgSuppressLevel", &SBsSettings::bgSuppressLevel, EControl::kBgSuppress},
    {"password", &SBsSettings::password, EControl::kPassword},
    {"returnVolume", &SBsSettings::returnVolume, EControl::kReturnVolume},
    {"tallyType", &SBsSettings::tallyType, EControl::kTallyType},
    {"gpioType", &SBsSettings::gpioType, EControl::kGpio},
    {"echoCancel", &SBsSettings::echoCancel, EControl::kEcho},
    {"powerLevel", &SBsSettings::powerLevel, EControl::kPower},
    {"switcherBrand", &SBsSettings::switcherBrand, EControl::kBrand},
    {"switcherModel", &SBsSettings::switcherModel, EControl::kModel},
};

// The firmware from which a control exists, per family; 0: always; -1: never.
struct SFirmwareNeed {
    int tqlx;
    int mrv;
    int qlx;
};

SFirmwareNeed NeedOf(EControl control)
{
    switch (control) {
    case EControl::kReturnVolume:
        return {0, -1, 2218};
    case EControl::kEcho:
        return {0, -1, 2322};
    case EControl::kBrand:
    case EControl::kModel:
        return {3037, -1, 2334};
    default:
        return {0, 0, 0};
    }
}

bool OfferedBy(EControl control, int family, int version)
{
    switch (control) {
    case EControl::kReturnVolume:
        return ReturnVolumeOffered(family, version);
    case EControl::kEcho:
        return EchoCancelOffered(family, version);
    case EControl::kBrand:
    case EControl::kModel:
        return SwitcherModelOffered(family, version);
    default:
        return true;
    }
}

} // namespace

const char* FamilyWords(int family)
{
    switch (family) {
    case kFamilyTqlx:
        return "TQLX-BS";
    case kFamilyMrv:
        return "MRV-BS";
    case kFamilyQlx:
        return "QLX-BS";
    default:
        return "";
    }
}

std::string VersionWords(int version)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", version / 1000, version % 1000);
    return text;
}

std::string CapabilityNote(EControl control, int family, int version)
{
    if (OfferedBy(control, family, version))
        return {};
    const SFirmwareNeed need = NeedOf(control);
    const int from = family == kFamilyTqlx ? need.tqlx : family == kFamilyMrv ? need.mrv : need.qlx;
    const std::string station = FamilyWords(family);
    if (from < 0)
        return station + " 基站不提供此项设置";
    return "此项设置需要 " + station + " 固件版本 " + VersionWords(from) + " 或更高（当前 " +
           VersionWords(version) + "）";
}

std::string ControlWords(EControl control)
{
    switch (control) {
    case EControl::kChannel:
        return SettingWords("channel");
    case EControl::kPassword:
        return SettingWords("password");
    case EControl::kScene:
        return SettingWords("sceneLevel");
    case EControl::kBgSuppress:
        return SettingWords("bgSuppressLevel");
    case EControl::kEcho:
        return SettingWords("echoCancel");
    case EControl::kReturnVolume:
        return SettingWords("returnVolume");
    case EControl::kPower:
        return SettingWords("powerLevel");
    case EControl::kTallyType:
        return SettingWords("tallyType");
    case EControl::kGpio:
        return SettingWords("gpioType");
    case EControl::kBrand:
        return SettingWords("switcherBrand");
    case EControl::kModel:
        return SettingWords("switcherModel");
    }
    return {};
}

EControl ControlOfMember(const std::string& member)
{
    for (const SMemberControl& entry : kMembers)
        if (member == entry.name)
            return entry.control;
    return EControl::kChannel;
}

int IndexForValue(EControl control, const SBsSettings& s, int itemCount)
{
    int index = -1;
    switch (control) {
    case EControl::kChannel:
    case EControl::kPassword:
        return -1; // edits, not lists
    case EControl::kScene:
        index = s.sceneLevel;
        break;
    case EControl::kBgSuppress:
        // Off is item 0 whatever level the station keeps; on with level 0
        // is no item of the list.
        if (s.bgSuppressOn == 0)
            index = 0;
        else if (s.bgSuppressOn == 1 && s.bgSuppressLevel >= 1)
            index = s.bgSuppressLevel;
        break;
    case EControl::kEcho:
        index = s.echoCancel;
        break;
    case EControl::kReturnVolume:
        // The list holds whole tens: 55 % is no item of it.
        index = s.returnVolume % 10 == 0 ? s.returnVolume / 10 : -1;
        break;
    case EControl::kPower:
        index = s.powerLevel;
        break;
    case EControl::kTallyType:
        index = s.tallyType;
        break;
    case EControl::kGpio:
        index = s.gpioType;
        break;
    case EControl::kBrand:
        index = s.switcherBrand;
        break;
    case EControl::kModel:
        index = s.switcherModel;
        break;
    }
    return index >= 0 && index < itemCount ? index : -1;
}

void StoreIndex(EControl control, int index, SBsSettings* s)
{
    switch (control) {
    case EControl::kChannel:
    case EControl::kPassword:
        return;
    case EControl::kScene:
        s->sceneLevel = index;
        return;
    case EControl::kBgSuppress:
        s->bgSuppressOn = index == 0 ? 0 : 1;
        s->bgSuppressLevel = index == 0 ? 0 : index;
        return;
    case EControl::kEcho:
        s->echoCancel = index;
        return;
    case EControl::kReturnVolume:
        s->returnVolume = index < 0 ? -1 : index * 10;
        return;
    case EControl::kPower:
        s->powerLevel = index;
        return;
    case EControl::kTallyType:
        s->tallyType = index;
        return;
    case EControl::kGpio:
        s->gpioType = index;
        return;
    case EControl::kBrand:
        s->switcherBrand = index;
        return;
    case EControl::kModel:
        s->switcherModel = index;
        return;
    }
}

bool ControlKnown(EControl control, const SBsSettings& s)
{
    // Off is item 0 whatever level the station keeps: the level is not needed.
    if (control == EControl::kBgSuppress &&
        ReadMarkOf(s, &SBsSettings::bgSuppressOn) != EReadMark::kUnread && s.bgSuppressOn == 0)
        return true;
    for (const SMemberControl& entry : kMembers)
        if (entry.control == control && ReadMarkOf(s, entry.member) == EReadMark::kUnread)
            return false;
    return true;
}

int ShownIndex(EControl control, const SBsSettings& settings, int itemCount)
{
    return ControlKnown(control, settings) ? IndexForValue(control, settings, itemCount) : -1;
}

void MarkKnown(EControl control, SBsSettings* settings)
{
    for (const SMemberControl& entry : kMembers)
        if (entry.control == control)
            SetReadMark(settings, entry.member, EReadMark::kRead);
}

std::string UnknownControlWords(const SBsSettings& settings, int family, int version)
{
    std::string words;
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (OfferedBy(control, family, version) && !ControlKnown(control, settings))
            words += (words.empty() ? "" : "、") + ControlWords(control);
    }
    return words;
}

SMissingValue FirstMissingValue(const SControlState& state, const SBsSettings& station, int family,
                                int version)
{
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (!OfferedBy(control, family, version))
            continue;
        const bool known = ControlKnown(control, station);
        const std::string label = "“" + ControlWords(control) + "”";
        if (control == EControl::kChannel || control == EControl::kPassword) {
            const std::string& text =
                control == EControl::kChannel ? state.channel : state.password;
            const bool empty = text.find_first_not_of(" \t") == std::string::npos;
            if (empty && !known)
                return {k, label + "未能从基站读出，请先输入一个值。"};
            continue;
        }
        if (state.indices[k] >= 0)
            continue;
        // A value the station did not give is not the same fault as a value
        // no list offers: the operator should know which one to look into.
        return {k, label + (known ? "没有选择值（基站的值不在可选范围内），请先选择一个值。"
                                  : "未能从基站读出，请先选择一个值。")};
    }
    return {};
}

int FirstUnselected(const int (&indices)[kControlCount], int family, int version)
{
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (control == EControl::kChannel || control == EControl::kPassword)
            continue;
        if (OfferedBy(control, family, version) && indices[k] < 0)
            return k;
    }
    return -1;
}

std::vector<std::string> DifferingMembers(const SBsSettings& written, const SBsSettings& read,
                                          int family, int version)
{
    std::vector<std::string> names;
    for (const SSettingRange* range : DifferingSettings(written, read, family, version))
        names.emplace_back(range->name);
    return names;
}

void SettingsPageModel::PortOpened(const std::string& portName)
{
    m_port = EPortState::kWaiting;
    m_portName = portName;
    m_family = -1;
    m_version = 0;
    m_lastFailure.clear();
    ForgetValues();
}

void SettingsPageModel::PortClosed()
{
    m_port = EPortState::kClosed;
    m_lastFailure.clear();
    ForgetValues();
}

void SettingsPageModel::PortLost(const std::string& why)
{
    m_port = EPortState::kClosed;
    m_lastFailure = "端口 " + m_portName + " 已断开" + (why.empty() ? "" : "：" + why);
    ForgetValues();
}

void SettingsPageModel::Banner(int family, int version)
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
    ForgetValues();
}

void SettingsPageModel::Connected()
{
    if (m_port != EPortState::kClosed)
        m_port = EPortState::kConnected;
}

void SettingsPageModel::DialogueStarted(int kind)
{
    ++m_running;
    if ((kind == kDialogueReadBack || kind == kDialogueWriteDown) && m_launchesPending > 0)
        --m_launchesPending;
    m_busyKind = kind;
    m_step = 0;
    m_steps = 0;
    m_what.clear();
    // The read-back that follows a login or an import runs by itself and
    // leaves a failure where it is; an import is the operator's own doing.
    if (kind == kDialogueImport)
        m_lastFailure.clear();
}

void SettingsPageModel::DialogueProgress(int kind, int step, int steps, const std::string& what)
{
    m_busyKind = kind;
    m_step = step;
    m_steps = steps;
    m_what = what;
}

void SettingsPageModel::DialogueFailed(int kind, int step, int steps, const std::string& what,
                                       int cause)
{
    // The first failure since the operator last acted stays: a lost port is
    // the root of whatever fails after it, and a failure of a dialogue that
    // ran by itself must not bury the one the operator has not seen yet.
    // Later ones reach the log pane all the same.
    if (!m_lastFailure.empty())
        return;
    m_lastFailure = FailureWords(kind, step, steps, what, cause);
}

bool SettingsPageModel::DialogueEnded(int kind, int linesSent, bool workersIdle)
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

void SettingsPageModel::ReadBackResult(bool ok)
{
    // A read-back that finds no station logged in answers without taking
    // the link: its launch is over.
    if (m_running == 0 && m_launchesPending > 0)
        --m_launchesPending;
    if (ok && m_port == EPortState::kConnected)
        m_values = EValuesFrom::kStation;
    else if (!ok)
        ForgetValues();
}

void SettingsPageModel::WriteResult(bool ok)
{
    if (m_running == 0 && m_launchesPending > 0)
        --m_launchesPending;
    // What the page wrote is what the station holds now.
    if (ok && m_values != EValuesFrom::kNone)
        m_values = EValuesFrom::kStation;
}

void SettingsPageModel::ProfileLoaded()
{
    OperatorActed();
    if (ValuesShown())
        m_values = EValuesFrom::kProfile;
}

void SettingsPageModel::StationShown(const SControlState& state)
{
    if (ValuesShown())
        m_stationShown = state;
}

bool SettingsPageModel::UnwrittenChanges(const SControlState& now) const
{
    return ValuesShown() && m_stationShown.has_value() && now != *m_stationShown;
}

bool SettingsPageModel::ValuesShown() const
{
    return m_port == EPortState::kConnected && m_values != EValuesFrom::kNone;
}

bool SettingsPageModel::ReadEnabled() const
{
    return m_port == EPortState::kConnected && !Busy();
}

bool SettingsPageModel::Offered(EControl control) const
{
    return OfferedBy(control, m_family, m_version);
}

std::string SettingsPageModel::CapabilityNote(EControl control) const
{
    if (m_family < 0)
        return {};
    return ui::CapabilityNote(control, m_family, m_version);
}

std::string SettingsPageModel::StationWords() const
{
    return std::string(FamilyWords(m_family)) + "，固件版本 " + VersionWords(m_version);
}

std::string SettingsPageModel::StatusText() const
{
    std::string text;
    switch (m_port) {
    case EPortState::kClosed:
        text = "端口未打开";
        break;
    case EPortState::kWaiting:
        text = "端口 " + m_portName + " 已打开，等待基站开机…";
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
    }
    return text;
}

} // namespace qlx::ui
