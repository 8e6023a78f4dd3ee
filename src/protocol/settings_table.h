// The one place for what the tool knows of a station's settings and of its
// families: each setting's station parameter, its member name, the settings
// page's label, the values it takes (range and list texts) and the
// capability gate that decides whether a station offers it; each gate's
// firmware thresholds per family; each family's name, banner and switcher
// catalogue.
//
// Everything else reads these tables and writes none of it again: the
// read-back and write-down steps (which keep only their station words), the
// capability gates of the link state, the settings record's marks, the
// command line's members, profiles and reports, the settings page's lists,
// field checks and capability notes, the catalogue's file names and the
// simulated station's parameters. A new setting or a new firmware threshold
// is one row here.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace qlx
{

// Families -------------------------------------------------------------------

// Family index, by the banner the station prints.
enum EFamily : int32_t { kFamilyTqlx = 0, kFamilyMrv = 1, kFamilyQlx = 2 };
inline constexpr int kFamilyCount = 3;

struct SFamilyInfo {
    const char* name;          // as the banner spells it: "QLX-BS"
    const char* banner;        // the start-up banner up to its version characters
    const char* catalogueFile; // the family's switcher catalogue, in Config/
};

// In family order, which is also the order the banners are searched in: the
// TQLX-BS banner ends with the QLX-BS banner, so only this order tells a
// TQLX-BS station from a QLX-BS one.
inline constexpr SFamilyInfo kFamilyTable[kFamilyCount] = {
    {"TQLX-BS", "TQLX-BS startup version ", "TallyCfg-v3-KB440.txt"},
    {"MRV-BS", "MRV-BS startup version ", "TallyCfg-v3-KB110.txt"},
    {"QLX-BS", "QLX-BS startup version ", "TallyCfg-v3-KB330.txt"},
};

// The family's row; nullptr for a number that is no family (each reader has
// its own words for that).
const SFamilyInfo* FindFamily(int family);

// "0", "1", "2" or a family name in any case ("qlx-bs") -> family.
std::optional<int> ParseFamily(std::string_view text);

// Capability gates -----------------------------------------------------------

// What decides whether a station offers a setting.
enum class EGate : uint8_t { kAlways, kSwitcherModel, kReturnVolume, kEchoCancel };
inline constexpr int kGateCount = 4;

// Firmware from which a gate opens, per family: a station offers the gated
// settings when its version is at least this number.
inline constexpr int32_t kEveryVersion = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kNoVersion = std::numeric_limits<int32_t>::max(); // never offered

struct SGateRule {
    EGate gate;
    int32_t fromVersion[kFamilyCount]; // by family index
};

// In EGate order.
inline constexpr SGateRule kGateRules[kGateCount] = {
    {EGate::kAlways, {kEveryVersion, kEveryVersion, kEveryVersion}},
    {EGate::kSwitcherModel, {3037, kNoVersion, 2334}},
    {EGate::kReturnVolume, {kEveryVersion, kNoVersion, 2218}},
    {EGate::kEchoCancel, {kEveryVersion, kNoVersion, 2322}},
};

// The firmware from which a station of `family` offers what `gate` guards:
// kEveryVersion, kNoVersion, or a version number. A number that is no family
// is offered only what is always offered.
constexpr int32_t GateFromVersion(EGate gate, int family)
{
    if (gate == EGate::kAlways)
        return kEveryVersion;
    if (family < 0 || family >= kFamilyCount)
        return kNoVersion;
    return kGateRules[static_cast<int>(gate)].fromVersion[family];
}

// True when a station of `family` at firmware `version` offers what `gate`
// guards (signed comparison: a version read as negative is below every
// threshold).
constexpr bool GateOpen(EGate gate, int family, int version)
{
    const int32_t from = GateFromVersion(gate, family);
    return from != kNoVersion && version >= from;
}

// Settings -------------------------------------------------------------------

// A setting, by its position in the record (SBsSettings' member order).
enum class ESetting : uint8_t {
    kChannel,
    kSceneLevel,
    kBgSuppressOn,
    kBgSuppressLevel,
    kPassword,
    kReturnVolume,
    kTallyType,
    kGpioType,
    kEchoCancel,
    kPowerLevel,
    kSwitcherBrand,
    kSwitcherModel,
};
inline constexpr int kSettingCount = 12;

// What the last read-back into a record learned of one setting. A step that
// goes on past a failed presence test, or finds no value in the reply, stores
// nothing: without a mark the record would still hold the previous station's
// value and nobody could tell it from this one's.
enum class EReadMark : uint8_t {
    kUnread,     // not read in the last read-back: the value is not this station's
    kRead,       // read from the station (or, on the pages, chosen and written since)
    kNotOffered, // the station's gates do not offer it: 0 stored
};

// The station's user settings, each in the station's own encoding (what each
// means and which values it takes: kSettingTable). The settings page owns the
// one instance; the dialogues get its address and touch only the first
// twelve members and the marks.
struct SBsSettings {
    int32_t channel = 0;
    int32_t sceneLevel = 0;
    int32_t bgSuppressOn = 0;
    int32_t bgSuppressLevel = 0; // 0 when suppression is off
    int32_t password = 0;
    int32_t returnVolume = 0;
    int32_t tallyType = 0;
    int32_t gpioType = 0;
    int32_t echoCancel = 0;
    int32_t powerLevel = 0; // the station's 0 to 4 is shown as 1 to 5
    int32_t switcherBrand = 0;
    int32_t switcherModel = 0;
    int32_t shownBrand = 0; // page only: switcherBrand as last shown
    int32_t shownModel = 0; // page only: switcherModel as last shown
    // One mark per setting, by ESetting: the read-back clears them all when
    // it starts and marks each setting as its step ends.
    EReadMark marks[kSettingCount] = {};
    // The station's connection the values were read in (SLinkState): the
    // read-back stamps it, and a write-down writes the record only while that
    // connection lasts. 0: read in no connection, never written.
    uint32_t connection = 0;
};

// One setting. The values the page offers are minValue + k * step up to
// maxValue; with a list, item k is the text for that value. A station with a
// failing board can report anything: a value outside its range is shown as
// it is but never written back unless the operator chose it (the page shows
// no selection, the command line refuses).
struct SSettingInfo {
    ESetting id;
    const char* name;            // member name, as profiles, NAME=VALUE and events spell it
    int32_t SBsSettings::*field; // the member itself
    int param;                   // station parameter number: "get 4", "set 4 12"
    const char* label;           // the settings page's name for it
    int32_t minValue;
    int32_t maxValue;
    int32_t step;
    std::span<const char* const> items; // the page's list texts; empty: no fixed list
    EGate gate;
};

namespace setting_items
{
// No fixed list: an edit, or a list the catalogue fills.
inline constexpr std::span<const char* const> kNone{};
inline constexpr const char* kScene[] = {
    "0----相对安静场合，说话声音比较小",     "1----适合绝大多数场所，说话声音响亮",
    "2----非常嘈杂场所，需大嗓门声音洪亮",   "3----噪声震耳欲聋，需大声吼才能听见",
    "4----噪声震耳欲聋，需更大声吼才能听见",
};
inline constexpr const char* kOnOff[] = {"关闭", "打开"};
// The page's one suppression list: item 0 is off, item k on at level k.
inline constexpr const char* kSuppressLevel[] = {
    "0----不使用背景声抑制功能", "1----背景声抑制程度1%", "2----背景声抑制程度2%",
    "3----背景声抑制程度3%",     "4----背景声抑制程度4%", "5----背景声抑制程度5%",
};
inline constexpr const char* kReturnVolume[] = {
    "关闭回声返送功能",    "回声返送音量----10%", "回声返送音量----20%",  "回声返送音量----30%",
    "回声返送音量----40%", "回声返送音量----50%", "回声返送音量----60%",  "回声返送音量----70%",
    "回声返送音量----80%", "回声返送音量----90%", "回声返送音量----100%",
};
inline constexpr const char* kTallyType[] = {
    "25针并口输入模式",   "BMD_Tally格式", "ZEVA_Tally标准格式", "北京凯迪切换台",
    "ZEVA_Tally简易格式", "ZEVA UDP格式",  "广州亚广导播键盘",   "哈尔滨尼佳",
    "中帝威RS485",        "逻兰串口RS232",
};
inline constexpr const char* kGpio[] = {"通断模式", "高低电平模式"};
inline constexpr const char* kEcho[] = {"----关闭----", "----打开----"};
inline constexpr const char* kPower[] = {"等级一", "等级二", "等级三", "等级四", "等级五"};
} // namespace setting_items

// In record order (ESetting). Brands fill the catalogue's 200 slots; a
// brand's model count has no fixed limit in the catalogue, and 999 is far
// beyond any switcher maker's range while still catching a broken number.
inline constexpr SSettingInfo kSettingTable[kSettingCount] = {
    {ESetting::kChannel, "channel", &SBsSettings::channel, 4, "频道", 2, 90, 1,
     setting_items::kNone, EGate::kAlways},
    {ESetting::kSceneLevel, "sceneLevel", &SBsSettings::sceneLevel, 12, "场景声等级", 0, 4, 1,
     setting_items::kScene, EGate::kAlways},
    {ESetting::kBgSuppressOn, "bgSuppressOn", &SBsSettings::bgSuppressOn, 27, "背景声抑制开关", 0,
     1, 1, setting_items::kOnOff, EGate::kAlways},
    {ESetting::kBgSuppressLevel, "bgSuppressLevel", &SBsSettings::bgSuppressLevel, 23,
     "背景声抑制等级", 0, 5, 1, setting_items::kSuppressLevel, EGate::kAlways},
    {ESetting::kPassword, "password", &SBsSettings::password, 1, "通信密码", 1, 999999999, 1,
     setting_items::kNone, EGate::kAlways},
    {ESetting::kReturnVolume, "returnVolume", &SBsSettings::returnVolume, 31, "返送功能", 0, 100,
     10, setting_items::kReturnVolume, EGate::kReturnVolume},
    {ESetting::kTallyType, "tallyType", &SBsSettings::tallyType, 14, "Tally 接口类型", 0, 9, 1,
     setting_items::kTallyType, EGate::kAlways},
    {ESetting::kGpioType, "gpioType", &SBsSettings::gpioType, 15, "25 针并口类型", 0, 1, 1,
     setting_items::kGpio, EGate::kAlways},
    {ESetting::kEchoCancel, "echoCancel", &SBsSettings::echoCancel, 32, "回声抑制", 0, 1, 1,
     setting_items::kEcho, EGate::kEchoCancel},
    {ESetting::kPowerLevel, "powerLevel", &SBsSettings::powerLevel, 110, "功率调节", 0, 4, 1,
     setting_items::kPower, EGate::kAlways},
    {ESetting::kSwitcherBrand, "switcherBrand", &SBsSettings::switcherBrand, 18, "切换台品牌", 0,
     199, 1, setting_items::kNone, EGate::kSwitcherModel},
    {ESetting::kSwitcherModel, "switcherModel", &SBsSettings::switcherModel, 19, "切换台型号", 0,
     999, 1, setting_items::kNone, EGate::kSwitcherModel},
};

constexpr std::span<const SSettingInfo> SettingTable()
{
    return kSettingTable;
}

constexpr const SSettingInfo& SettingInfo(ESetting id)
{
    return kSettingTable[static_cast<int>(id)];
}

// Look-ups; nullptr when nothing matches (the page's own shownBrand and
// shownModel are no settings).
const SSettingInfo* FindSetting(std::string_view name);
const SSettingInfo* FindSetting(int32_t SBsSettings::*field);
const SSettingInfo* FindSettingByParam(int param);

// True when a station of `family` at firmware `version` offers the setting.
constexpr bool SettingOffered(const SSettingInfo& setting, int family, int version)
{
    return GateOpen(setting.gate, family, version);
}

// True when `value` is one the page offers for the setting (64 bits, so that
// a number typed or parsed beyond 32 bits is judged, not wrapped).
constexpr bool InSettingRange(const SSettingInfo& setting, int64_t value)
{
    return value >= setting.minValue && value <= setting.maxValue &&
           (value - setting.minValue) % setting.step == 0;
}

// The list position that stands for `value`: (value - minValue) / step, or
// -1 when `value` lies below the range or between two steps (55 % for the
// return volume). Whether a list holds that many items is the list's affair:
// the switcher lists come from the catalogue.
int ItemIndex(const SSettingInfo& setting, int64_t value);

// The value that list position `index` stands for.
constexpr int64_t ItemValue(const SSettingInfo& setting, int index)
{
    return setting.minValue + int64_t{index} * setting.step;
}

// The list's text for `value` ("等级三" for powerLevel 2); "" when none.
const char* ItemText(const SSettingInfo& setting, int64_t value);

} // namespace qlx
