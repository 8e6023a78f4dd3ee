// The twelve station settings and the values an operator may choose.
#include "cli/setting_members.h"

#include "protocol/link_state.h"

#include <array>
#include <cctype>
#include <charconv>

namespace qlx::cli
{

namespace
{

// The settings page's fixed lists; the item index is the value (the return
// volume list in steps of 10 percent).
constexpr std::array<const char*, 5> kSceneItems = {
    "0----相对安静场合，说话声音比较小", "1----适合绝大多数场所，说话声音响亮",
    "2----非常嘈杂场所，需大嗓门声音洪亮", "3----噪声震耳欲聋，需大声吼才能听见",
    "4----噪声震耳欲聋，需更大声吼才能听见"};
constexpr std::array<const char*, 6> kSuppressItems = {
    "0----不使用背景声抑制功能", "1----背景声抑制程度1%", "2----背景声抑制程度2%",
    "3----背景声抑制程度3%",     "4----背景声抑制程度4%", "5----背景声抑制程度5%"};
constexpr std::array<const char*, 2> kOnOffItems = {"关闭", "打开"};
constexpr std::array<const char*, 2> kEchoItems = {"----关闭----", "----打开----"};
constexpr std::array<const char*, 11> kReturnItems = {
    "关闭回声返送功能",    "回声返送音量----10%", "回声返送音量----20%", "回声返送音量----30%",
    "回声返送音量----40%", "回声返送音量----50%", "回声返送音量----60%", "回声返送音量----70%",
    "回声返送音量----80%", "回声返送音量----90%", "回声返送音量----100%"};
constexpr std::array<const char*, 5> kPowerItems = {"等级一", "等级二", "等级三", "等级四",
                                                    "等级五"};
constexpr std::array<const char*, 2> kGpioItems = {"通断模式", "高低电平模式"};
constexpr std::array<const char*, 10> kTallyItems = {
    "25针并口输入模式",   "BMD_Tally格式", "ZEVA_Tally标准格式", "北京凯迪切换台",
    "ZEVA_Tally简易格式", "ZEVA UDP格式",  "广州亚广导播键盘",   "哈尔滨尼佳",
    "中帝威RS485",        "逻兰串口RS232"};

// Brands fill the catalogue's 200 slots. A brand's model count has no fixed
// limit in the catalogue; 999 is far beyond any switcher maker's range and
// still catches a mistyped number.
constexpr int32_t kBrandMax = 199;
constexpr int32_t kModelMax = 999;
constexpr int32_t kChannelMin = 2;
constexpr int32_t kChannelMax = 90;
constexpr int32_t kPasswordMin = 1;
constexpr int32_t kPasswordMax = 999999999;

const std::array<SMemberInfo, 12> kMembers = {{
    {"channel", &SBsSettings::channel, 4, kChannelMin, kChannelMax, 1, EGate::kAlways, {}},
    {"sceneLevel", &SBsSettings::sceneLevel, 12, 0, 4, 1, EGate::kAlways, kSceneItems},
    {"bgSuppressOn", &SBsSettings::bgSuppressOn, 27, 0, 1, 1, EGate::kAlways, kOnOffItems},
    {"bgSuppressLevel", &SBsSettings::bgSuppressLevel, 23, 0, 5, 1, EGate::kAlways, kSuppressItems},
    {"password", &SBsSettings::password, 1, kPasswordMin, kPasswordMax, 1, EGate::kAlways, {}},
    {"returnVolume", &SBsSettings::returnVolume, 31, 0, 100, 10, EGate::kReturnVolume,
     kReturnItems},
    {"tallyType", &SBsSettings::tallyType, 14, 0, 9, 1, EGate::kAlways, kTallyItems},
    {"gpioType", &SBsSettings::gpioType, 15, 0, 1, 1, EGate::kAlways, kGpioItems},
    {"echoCancel", &SBsSettings::echoCancel, 32, 0, 1, 1, EGate::kEchoCancel, kEchoItems},
    {"powerLevel", &SBsSettings::powerLevel, 110, 0, 4, 1, EGate::kAlways, kPowerItems},
    {"switcherBrand", &SBsSettings::switcherBrand, 18, 0, kBrandMax, 1, EGate::kSwitcherModel, {}},
    {"switcherModel", &SBsSettings::switcherModel, 19, 0, kModelMax, 1, EGate::kSwitcherModel, {}},
}};

constexpr std::array<const char*, 3> kFamilyNames = {"TQLX-BS", "MRV-BS", "QLX-BS"};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::span<const SMemberInfo> SettingMembers()
{
    return kMembers;
}

const SMemberInfo* FindMember(std::string_view name)
{
    for (const SMemberInfo& member : kMembers) {
        if (name == member.name)
            return &member;
    }
    return nullptr;
}

bool MemberOffered(const SMemberInfo& member)
{
    switch (member.gate) {
    case EGate::kSwitcherModel:
        return HasSwitcherModel() != 0;
    case EGate::kReturnVolume:
        return HasReturnVolume() != 0;
    case EGate::kEchoCancel:
        return HasEchoCancel() != 0;
    case EGate::kAlways:
        break;
    }
    return true;
}

std::string CheckValue(const SMemberInfo& member, int64_t value)
{
    std::string accepted = std::to_string(member.minValue) + ".." + std::to_string(member.maxValue);
    if (member.step > 1)
        accepted += " in steps of " + std::to_string(member.step);
    if (value < member.minValue || value > member.maxValue ||
        (value - member.minValue) % member.step != 0)
        return std::string("setting '") + member.name + "': " + std::to_string(value) +
               " is out of range (accepted: " + accepted + ")";
    // "out of range" also covers a value between the steps: 55 for the return
    // volume is no item of the page's list.
    return {};
}

std::string ItemText(const SMemberInfo& member, int32_t value)
{
    if (member.items.empty() || value < 0 || value % member.step != 0)
        return {};
    size_t item = static_cast<size_t>(value / member.step);
    return item < member.items.size() ? member.items[item] : std::string();
}

std::string ParseAssignment(const std::string& text, SAssignment* out)
{
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "'" + text + "' is not of the form NAME=VALUE";
    std::string name = text.substr(0, equals);
    std::string valueText = text.substr(equals + 1);
    const SMemberInfo* member = FindMember(name);
    if (member == nullptr) {
        if (name == "family" || name == "version")
            return "'" + name + "' is not a setting: it is the station's own and cannot be written";
        std::string known;
        for (const SMemberInfo& m : kMembers)
            known += (known.empty() ? "" : ", ") + std::string(m.name);
        return "unknown setting '" + name + "' (settings: " + known + ")";
    }
    int64_t value = 0;
    const char* first = valueText.data();
    const char* last = first + valueText.size();
    if (last - first >= 2 && first[0] == '+' && std::isdigit(static_cast<unsigned char>(first[1])))
        ++first; // "+5" reads as 5, as an operator would expect
    auto [end, error] = std::from_chars(first, last, value);
    if (valueText.empty() || error != std::errc() || end != last)
        return std::string("setting '") + member->name + "': '" + valueText + "' is not an integer";
    if (std::string problem = CheckValue(*member, value); !problem.empty())
        return problem;
    out->member = member;
    out->value = static_cast<int32_t>(value);
    out->origin = text;
    return {};
}

const char* FamilyName(int family)
{
    return family >= 0 && family < static_cast<int>(kFamilyNames.size()) ? kFamilyNames[family]
                                                                         : "unknown";
}

std::optional<int> ParseFamily(std::string_view text)
{
    for (int family = 0; family < static_cast<int>(kFamilyNames.size()); ++family) {
        if (text == std::to_string(family) || EqualNoCase(text, kFamilyNames[family]))
            return family;
    }
    return std::nullopt;
}

} // namespace qlx::cli
