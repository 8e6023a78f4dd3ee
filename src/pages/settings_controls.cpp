/*
 * Converts between a station's settings record and what the page's controls show, using one table
 * that ties each control to a setting. On the way to the page, ShownIndex asks ControlKnown for
 * the read mark and only then lets IndexForValue turn the value into a list item. On the way back,
 * StoreIndex writes the chosen item and MarkKnown has to follow it, or a setting still marked
 * unread would go on counting as unknown. The checks that build words for the operator walk the
 * controls in EControl order and pass over those the station does not offer. Nothing is kept
 * between calls: the record, family and version come from the caller each time.
 */
#include "pages/settings_controls.h"

#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/notify.h"
#include "protocol/settings_table.h"
#include "station_profile/verify.h"

#include <climits>
#include <cstdio>
#include <iterator>

namespace qlx::pages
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

// This proves the count only. ShownSetting indexes the table with the enum's own value, so the
// entries must also stay in EControl order; swapping two would compile and tie controls to the
// wrong settings.
static_assert(std::size(kShownSetting) == kControlCount, "one setting per control");

const SSettingInfo& ShownSetting(EControl control)
{
    return SettingInfo(kShownSetting[static_cast<int>(control)]);
}

// Reverse lookup in kShownSetting. The suppression switch has no entry there, so it is mapped by
// hand to the list it shares with its level. A setting with no entry falls back to kChannel, and
// ForEachSettingOf would then count it among the channel's settings, so a new setting needs its
// place here.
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

bool ControlOffered(EControl control, int family, int version)
{
    return OfferedBy(control, family, version);
}

const char* FamilyWords(int family)
{
    const SFamilyInfo* info = FindFamily(family);
    return info != nullptr ? info->name : "";
}

std::string VersionWords(int version)
{
    char text[32];
    // The remainder is padded to three digits, so 2005 gives "2.005" and not "2.5".
    std::snprintf(text, sizeof text, "%d.%03d", version / 1000, version % 1000);
    return text;
}

std::string CapabilityNote(EControl control, int family, int version)
{
    if (OfferedBy(control, family, version))
        return {};
    const int32_t from = GateFromVersion(ShownSetting(control).gate, family);
    const std::string station = FamilyWords(family);
    // Without a first version for this family no update can bring the setting, so the words name
    // no version to update to.
    if (from == kNoVersion)
        return station + " 基站不提供此项设置";
    return "此项设置需要 " + station + " 固件版本 " + VersionWords(from) + " 或更高（当前 " +
           VersionWords(version) + "）";
}

int EditDigits(EControl control)
{
    if (control != EControl::kChannel && control != EControl::kPassword)
        return 0;
    return static_cast<int>(std::to_string(ShownSetting(control).maxValue).size());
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

std::string ValueWords(const std::string& member, long long value)
{
    const SSettingInfo* setting = FindSetting(member);
    // An unknown member gives -1 here, and the test below then returns before `setting` is used,
    // so the null pointer is never followed.
    const int index = setting != nullptr ? ItemIndex(*setting, value) : -1;
    if (index < 0 || index >= static_cast<int>(setting->items.size()))
        return std::to_string(value);
    const std::string item = setting->items[static_cast<size_t>(index)];
    const std::string dashes = "----";
    const size_t at = item.find(dashes);
    if (at == std::string::npos)
        return item; // "等级三", "打开", "BMD_Tally格式"
    if (at == 0) {
        // "----关闭----"
        std::string inner = item.substr(dashes.size());
        // The leading dashes are already gone, leaving "关闭----"; cutting at the last run of dashes
        // leaves "关闭".
        return inner.substr(0, inner.rfind(dashes));
    }
    const std::string head = item.substr(0, at);
    // "2----非常嘈杂场所…": the page leads with the number; "回声返送音量----80%":
    // with the amount after its name.
    if (head.find_first_not_of("0123456789") == std::string::npos)
        return head;
    return item.substr(at + dashes.size());
}

std::vector<std::string> ControlItems(EControl control)
{
    const std::span<const char* const> items = ShownSetting(control).items;
    return {items.begin(), items.end()};
}

// Gives the value's item without asking whether the value was read; ShownIndex adds that test. The
// caller passes `itemCount` because the brand and model lists are filled from a catalogue, not
// from the setting's fixed items.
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
    // One item sets two members, the reverse of IndexForValue: item 3 stores on = 1 and level = 3,
    // item 0 stores 0 in both. An index of -1 stores on = 1 with level -1, which IndexForValue
    // reads back as no selection.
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
    // The suppression list needs both its switch and its level read; one unread member makes the
    // whole control unknown.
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

// For the suppression list this marks both switch and level, matching the two members StoreIndex
// writes.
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

std::string UnshowableControlWords(const SControlState& shown, const SBsSettings& station,
                                   int family, int version)
{
    std::string words;
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        // Controls the record does not know are left to UnknownControlWords, so none is named by
        // both.
        if (!OfferedBy(control, family, version) || !ControlKnown(control, station) ||
            control == EControl::kBrand || control == EControl::kModel)
            continue;
        // The edits have no list index to judge by, so their numbers are checked in the record
        // itself. The lists rely on `shown` having been made from this same record: a negative
        // index then means that no item fits the value.
        bool outside = false;
        if (control == EControl::kChannel)
            outside = !InSettingRange(SettingInfo(ESetting::kChannel), station.channel);
        else if (control == EControl::kPassword)
            outside = !InSettingRange(SettingInfo(ESetting::kPassword), station.password);
        else
            outside = shown.indices[k] < 0;
        if (outside)
            words += (words.empty() ? "" : "、") + ControlWords(control);
    }
    return words;
}

// What the controls hold decides whether a value is missing; the station's read marks choose the
// wording for a list, and for an empty edit whether it is reported here at all. A list the
// operator has since picked from is therefore not reported, even if the station never gave its
// value.
std::vector<SMissingValue> MissingValues(const SControlState& state, const SBsSettings& station,
                                         int family, int version)
{
    std::vector<SMissingValue> missing;
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        if (!OfferedBy(control, family, version))
            continue;
        const bool known = ControlKnown(control, station);
        const std::string label = "“" + ControlWords(control) + "”";
        if (control == EControl::kChannel || control == EControl::kPassword) {
            const std::string& text =
                control == EControl::kChannel ? state.channel : state.password;
            // Only blanks count as empty. Text such as "abc" passes here and is refused later,
            // when ParseLeadingInt finds no digit.
            const bool empty = text.find_first_not_of(" \t") == std::string::npos;
            if (empty && !known)
                missing.push_back({k, label + "未能从基站读出，请先输入一个值。"});
            continue;
        }
        if (state.indices[k] >= 0)
            continue;
        // A value the station did not give is not the same fault as a value
        // no list offers: the operator should know which one to look into.
        missing.push_back(
            {k, label + (known ? "没有选择值（基站的值不在可选范围内），请先选择一个值。"
                               : "未能从基站读出，请先选择一个值。")});
    }
    return missing;
}

SMissingValue FirstMissingValue(const SControlState& state, const SBsSettings& station, int family,
                                int version)
{
    const std::vector<SMissingValue> missing = MissingValues(state, station, family, version);
    return missing.empty() ? SMissingValue{} : missing.front();
}

// Looks at selections alone, without the station's record, and returns the control's EControl
// number. RecordFromControls stores nothing while this is 0 or more.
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

// Writes `value` only on success; TakeEditValues relies on this to keep the earlier number when a
// box holds no integer.
bool ParseLeadingInt(const std::string& text, int* value)
{
    const std::string head = text.substr(0, kIntFieldReadMax);
    size_t pos = 0;
    while (pos < head.size() && (head[pos] == ' ' || head[pos] == '\t' || head[pos] == '\n' ||
                                 head[pos] == '\r' || head[pos] == '\v' || head[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < head.size() && (head[pos] == '+' || head[pos] == '-')) {
        negative = head[pos] == '-';
        ++pos;
    }
    long long magnitude = 0;
    int digits = 0;
    for (; pos < head.size() && head[pos] >= '0' && head[pos] <= '9'; ++pos, ++digits) {
        // Past LLONG_MAX / 100 further digits are counted but no longer added, so the
        // multiplication cannot overflow. Twenty nines stop growing at seventeen, which is still
        // far beyond INT_MAX, and the clamp below gives 2147483647 just as the full number would.
        if (magnitude <= LLONG_MAX / 100)
            magnitude = magnitude * 10 + (head[pos] - '0');
    }
    // Blanks or a sign alone, such as "-", end here as no integer.
    if (digits == 0)
        return false;
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        signedValue = INT_MAX;
    if (signedValue < INT_MIN)
        signedValue = INT_MIN;
    *value = static_cast<int>(signedValue);
    return true;
}

} // namespace qlx::pages
