// The simulated station's answers to the get and set commands.
//
// The words are chosen to hold what the tool tests its replies for: "channel
// is <n>" and "channel to <n>", "password is <n>", "<name> is <n>" for a get,
// "<name> set to <n>" for a set, "suppress" with "enable" or "disable", and
// "power level" for the transmit power. No answer holds a key word that
// belongs to another parameter.
#include "sim/sim_replies.h"

#include "protocol/link_state.h"
#include "protocol/settings_table.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace qlx::sim
{

namespace
{

constexpr char kEsc = 27;

bool ParseInt(const std::string& text, int* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

std::string Format(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char* OnOff(int value)
{
    return value != 0 ? "enable" : "disable";
}

std::string GetAnswer(ESetting setting, int value)
{
    switch (setting) {
    case ESetting::kPassword:
        return Format("password is %d\r\n", value);
    case ESetting::kChannel:
        return Format("channel is %d\r\n", value);
    case ESetting::kSceneLevel:
        return Format("scene level is %d\r\n", value);
    case ESetting::kTallyType:
        return Format("tally type is %d\r\n", value);
    case ESetting::kGpioType:
        return Format("gpio type is %d\r\n", value);
    case ESetting::kSwitcherBrand:
        return Format("switcher brand is %d\r\n", value);
    case ESetting::kSwitcherModel:
        return Format("switcher model is %d\r\n", value);
    case ESetting::kBgSuppressLevel:
        return Format("background level is %d\r\n", value);
    case ESetting::kBgSuppressOn:
        return std::string("noise suppress is ") + OnOff(value) + "\r\n";
    case ESetting::kReturnVolume:
        return Format("return volume is %d\r\n", value);
    case ESetting::kEchoCancel:
        return std::string("echo cancel is ") + OnOff(value) + "\r\n";
    case ESetting::kPowerLevel:
        break;
    }
    return Format("power level is %d\r\n", value);
}

std::string SetAnswer(ESetting setting, int value)
{
    switch (setting) {
    case ESetting::kPassword:
        return Format("password set %d\r\n", value);
    case ESetting::kChannel:
        return Format("channel to %d\r\n", value);
    case ESetting::kSceneLevel:
        return Format("scene level is %d\r\n", value);
    case ESetting::kTallyType:
        return Format("tally type set to %d\r\n", value);
    case ESetting::kGpioType:
        return Format("gpio type set to %d\r\n", value);
    case ESetting::kSwitcherBrand:
        return Format("switcher brand set to %d\r\n", value);
    case ESetting::kSwitcherModel:
        return Format("switcher model set to %d\r\n", value);
    case ESetting::kBgSuppressLevel:
        return Format("background level set to %d\r\n", value);
    case ESetting::kBgSuppressOn:
        return std::string("noise suppress ") + OnOff(value) + "d\r\n";
    case ESetting::kReturnVolume:
        return Format("return volume set to %d\r\n", value);
    case ESetting::kEchoCancel:
        return std::string("echo cancel set to ") + OnOff(value) + "\r\n";
    case ESetting::kPowerLevel:
        break;
    }
    return Format("power level set to %d\r\n", value);
}

} // namespace

const char* SimBanner(int family)
{
    // A number that is no family starts up as a QLX-BS.
    const SFamilyInfo* info = FindFamily(family);
    return (info != nullptr ? *info : kFamilyTable[kFamilyQlx]).banner;
}

int* SimValueSlot(SimValues& values, ESetting setting)
{
    switch (setting) {
    case ESetting::kChannel:
        return &values.channel;
    case ESetting::kSceneLevel:
        return &values.sceneLevel;
    case ESetting::kBgSuppressOn:
        return &values.bgSuppressOn;
    case ESetting::kBgSuppressLevel:
        return &values.bgSuppressLevel;
    case ESetting::kPassword:
        return &values.password;
    case ESetting::kReturnVolume:
        return &values.returnVolume;
    case ESetting::kTallyType:
        return &values.tallyType;
    case ESetting::kGpioType:
        return &values.gpioType;
    case ESetting::kEchoCancel:
        return &values.echoCancel;
    case ESetting::kPowerLevel:
        return &values.powerLevel;
    case ESetting::kSwitcherBrand:
        return &values.switcherBrand;
    case ESetting::kSwitcherModel:
        break;
    }
    return &values.switcherModel;
}

int SimLoginCode(const std::string& version)
{
    // The station's own reading of its version: each pair of characters is a
    // hexadecimal byte; the code is the first byte times 256 plus the second.
    // A pair that is not two digits ends the reading; the bytes after it
    // count as zero.
    unsigned char bytes[4] = {0, 0, 0, 0};
    ParseHexBytes(version.c_str(), bytes);
    return bytes[0] * 256 + bytes[1];
}

std::string SimLoginLine(const std::string& version)
{
    char line[32];
    std::snprintf(line, sizeof line, "   %c%c%c admin %06d\n", kEsc, kEsc, kEsc,
                  SimLoginCode(version));
    return line;
}

std::optional<int> SimCommandParam(const std::string& line)
{
    std::vector<std::string> words = Words(line);
    int param = 0;
    if (words.size() >= 2 && (words[0] == "get" || words[0] == "set") && ParseInt(words[1], &param))
        return param;
    return std::nullopt;
}

std::string SimAnswer(const std::string& line, SimValues& values, bool keepValue)
{
    std::vector<std::string> words = Words(line);
    int param = 0;
    if (words.size() < 2 || (words[0] != "get" && words[0] != "set") || !ParseInt(words[1], &param))
        return "ERR unknown command\r\n";
    // The station knows the parameters of the settings table and no other.
    const SSettingInfo* setting = FindSettingByParam(param);
    if (setting == nullptr)
        return Format("ERR no parameter %d\r\n", param);
    int* slot = SimValueSlot(values, setting->id);
    if (words[0] == "get")
        return words.size() == 2 ? GetAnswer(setting->id, *slot) : "ERR usage: get <param>\r\n";
    int value = 0;
    if (words.size() != 3 || !ParseInt(words[2], &value))
        return "ERR usage: set <param> <value>\r\n";
    if (!keepValue)
        *slot = value;
    return SetAnswer(setting->id, value);
}

} // namespace qlx::sim
