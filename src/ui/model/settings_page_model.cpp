#include "ui/model/settings_page_model.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/settings_table.h"
#include "station_profile/verify.h"

#include <cstdio>
#include <iterator>

namespace qlx::ui
{
namespace
{

// The setting whose values a control shows, in control order. The one
// suppression list shows on/off and level together: its items are the
// level's, item 0 standing for off.
constexpr ESetting kShownSetting[] = {
    ESetting::kChannel,         ESetting::kPassword,      ESetting::kSceneLevel,
    ESetting::kBgSuppressLevel, ESetting::kEchoCancel,    ESetting::kReturnVolume,
    ESetting::kPowerLevel,      ESetting::kTallyType,     ESetting::kGpioType,
    ESetting::kSwitcherBrand,   ESetting::kSwitcherModel,
};

static_assert(std::size(kShownSetting) == kControlCount, "one setting per control");

const SSettingInfo& ShownSetting(EControl control)
{
    return SettingInfo(kShownSetting[static_cast<int>(control)]);
}

EControl ControlOfSetting(ESetting id)
{
    if (id == ESetting::kBgSuppressOn)
        return EControl::kBgSuppress;
    for (int k = 0; k < kControlCount; ++k)
        if (kShownSetting[k] == id)
            return static_cast<EControl>(k);
    return EControl::kChannel;
}

// The settings a control stands for: its own, and for the suppression list
// the on/off switch as well.
template <typename F> void ForEachSettingOf(EControl control, F&& f)
{
    for (const SSettingInfo& setting : SettingTable())
        if (ControlOfSetting(setting.id) == control)
            f(setting);
}

bool OfferedBy(EControl control, int family, int version)
{
    return SettingOffered(ShownSetting(control), family, version);
}

} // namespace

const char* FamilyWords(int family)
{
    const SFamilyInfo* info = FindFamily(family);
    return info != nullptr ? info->name : "";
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
    const int32_t from = GateFromVersion(ShownSetting(control).gate, family);
    const std::string station = FamilyWords(family);
    if (from == kNoVersion)
        return station + " 基站不提供此项设置";
    return "此项设置需要 " + station + " 固件版本 " + VersionWords(from) + " 或更高（当前 " +
           VersionWords(version) + "）";
}

std::string ControlWords(EControl control)
{
    return ShownSetting(control).label;
}

EControl ControlOfMember(const std::string& member)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr ? ControlOfSetting(setting->id) : EControl::kChannel;
}

std::vector<std::string> ControlItems(EControl control)
{
    const std::span<const char* const> items = ShownSetting(control).items;
    return {items.begin(), items.end()};
}

int IndexForValue(EControl control, const SBsSettings& s, int itemCount)
{
    int index = -1;
    if (control == EControl::kChannel || control == EControl::kPassword)
        return -1; // edits, not lists
    if (control == EControl::kBgSuppress) {
        // Off is item 0 whatever level the station keeps; on with level 0
        // is no item of the list.
        if (s.bgSuppressOn == 0)
            index = 0;
        else if (s.bgSuppressOn == 1 && s.bgSuppressLevel >= 1)
            index = s.bgSuppressLevel;
    } else {
        // A value between two steps (55 % for the return volume) is no item.
        const SSettingInfo& setting = ShownSetting(control);
        index = ItemIndex(setting, s.*setting.field);
    }
    return index >= 0 && index < itemCount ? index : -1;
}

void StoreIndex(EControl control, int index, SBsSettings* s)
{
    if (control == EControl::kChannel || control == EControl::kPassword)
        return;
    if (control == EControl::kBgSuppress) {
        s->bgSuppressOn = index == 0 ? 0 : 1;
        s->bgSuppressLevel = index == 0 ? 0 : index;
        return;
    }
    const SSettingInfo& setting = ShownSetting(control);
    s->*setting.field = index < 0 ? -1 : static_cast<int32_t>(ItemValue(setting, index));
}

bool ControlKnown(EControl control, const SBsSettings& s)
{
    // Off is item 0 whatever level the station keeps: the level is not needed.
    if (control == EControl::kBgSuppress &&
        ReadMarkOf(s, &SBsSettings::bgSuppressOn) != EReadMark::kUnread && s.bgSuppressOn == 0)
        return true;
    bool known = true;
    ForEachSettingOf(control, [&](const SSettingInfo& setting) {
        known = known && ReadMarkOf(s, setting.field) != EReadMark::kUnread;
    });
    return known;
}

int ShownIndex(EControl control, const SBsSettings& settings, int itemCount)
{
    return ControlKnown(control, settings) ? IndexForValue(control, settings, itemCount) : -1;
}

void MarkKnown(EControl control, SBsSettings* settings)
{
    ForEachSettingOf(control, [&](const SSettingInfo& setting) {
        SetReadMark(settings, setting.field, EReadMark::kRead);
    });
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
    for (const SSettingInfo* setting : profile::DifferingSettings(written, read, family, version))
        names.emplace_back(setting->name);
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
