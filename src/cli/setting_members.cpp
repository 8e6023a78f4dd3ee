// The twelve station settings and the values an operator may choose.
#include "cli/setting_members.h"

#include "catalogue/text_encoding.h"
#include "protocol/link_state.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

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

// A member as the command line knows it: the core's range, its gate and the
// page's list texts.
constexpr SMemberInfo Member(int position, EGate gate, std::span<const char* const> items)
{
    const SSettingRange& range = kSettingRanges[position];
    return {range.name,     range.member, range.param, range.minValue,
            range.maxValue, range.step,   gate,        items};
}

const std::array<SMemberInfo, 12> kMembers = {{
    Member(0, EGate::kAlways, {}),
    Member(1, EGate::kAlways, kSceneItems),
    Member(2, EGate::kAlways, kOnOffItems),
    Member(3, EGate::kAlways, kSuppressItems),
    Member(4, EGate::kAlways, {}),
    Member(5, EGate::kReturnVolume, kReturnItems),
    Member(6, EGate::kAlways, kTallyItems),
    Member(7, EGate::kAlways, kGpioItems),
    Member(8, EGate::kEchoCancel, kEchoItems),
    Member(9, EGate::kAlways, kPowerItems),
    Member(10, EGate::kSwitcherModel, {}),
    Member(11, EGate::kSwitcherModel, {}),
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

std::string OutOfRangeMessage(const SMemberInfo& member, const std::string& shown)
{
    std::string accepted = std::to_string(member.minValue) + ".." + std::to_string(member.maxValue);
    if (member.step > 1)
        accepted += " in steps of " + std::to_string(member.step);
    // "out of range" also covers a value between the steps: 55 for the return
    // volume is no item of the page's list.
    return std::string("setting '") + member.name + "': " + shown +
           " is out of range (accepted: " + accepted + ")";
}

std::string CheckValue(const SMemberInfo& member, int64_t value)
{
    if (!InSettingRange(*FindSettingRange(member.field), value))
        return OutOfRangeMessage(member, std::to_string(value));
    return {};
}

std::string ShownText(std::string_view text, size_t maxBytes)
{
    std::string shown;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        for (size_t n = 1; n <= 4 && pos + n <= text.size(); ++n) {
            if (IsValidUtf8(text.substr(pos, n))) {
                length = n;
                break;
            }
        }
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        std::string piece;
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            piece = escaped;
            length = 1;
        } else {
            piece.assign(text.substr(pos, length));
        }
        if (shown.size() + piece.size() > maxBytes) {
            shown += "…";
            break;
        }
        shown += piece;
        pos += length;
    }
    return shown;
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
        return "'" + ShownText(text) + "' is not of the form NAME=VALUE";
    std::string name = text.substr(0, equals);
    std::string valueText = text.substr(equals + 1);
    const SMemberInfo* member = FindMember(name);
    if (member == nullptr) {
        if (name == "family" || name == "version")
            return "'" + ShownText(name) + "' is not a setting: it is the station's own and cannot be written";
        std::string known;
        for (const SMemberInfo& m : kMembers)
            known += (known.empty() ? "" : ", ") + std::string(m.name);
        return "unknown setting '" + ShownText(name) + "' (settings: " + known + ")";
    }
    int64_t value = 0;
    const char* first = valueText.data();
    const char* last = first + valueText.size();
    if (last - first >= 2 && first[0] == '+' && std::isdigit(static_cast<unsigned char>(first[1])))
        ++first; // "+5" reads as 5, as an operator would expect
    auto [end, error] = std::from_chars(first, last, value);
    // A whole number too long for 64 bits is out of range, named as typed.
    if (error == std::errc::result_out_of_range && end == last)
        return OutOfRangeMessage(*member, ShownText(valueText));
    if (valueText.empty() || error != std::errc() || end != last)
        return std::string("setting '") + member->name + "': '" + ShownText(valueText) +
               "' is not an integer";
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
