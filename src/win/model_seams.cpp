#include "win/model_seams.h"

#include "catalogue/tally_catalogue.h"
#include "link/serial.h"
#include "link/worker.h"
#include "platform/win_text.h"
#include "protocol/dialogue.h"
#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"
#include "ui/model/production_model.h"
#include "ui/model/settings_page_model.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace qlx::win::seams
{

namespace
{

// Longest wait for running dialogues once the link is closed: they end
// within one take of the closed link.
constexpr int kWorkersIdleWaitMs = 5000;

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

SCloseQuestion CloseQuestion(const CStationLink& link, bool pageBusy, bool unwritten)
{
    SCloseQuestion question;
    if (DialogueRunning(link) || pageBusy || WorkersRunning() > 0) {
        // A stray key must not leave the station half-written.
        question.ask = true;
        question.stopsDialogue = true;
        question.text = "正在与基站通信。现在关闭会在当前步骤完成后停止，"
                        "基站可能只写入了部分设置。\n\n确定要停止并关闭吗？";
    } else if (unwritten) {
        // The same keys would throw away what the operator changed on the
        // page and has not written.
        question.ask = true;
        question.text = "页面上有尚未写入基站的修改。现在关闭，这些修改将丢失。\n\n"
                        "确定不写入就关闭吗？";
    }
    return question;
}

void StopDialoguesForExit(CStationLink& link)
{
    // The running dialogue finishes the line it is on (the station never
    // holds half a command) and sends nothing more; one still queued sends
    // nothing at all.
    DialogueRequestStop(link);
    WorkersWaitIdle(kWorkersIdleWaitMs);
}

void AttachStationLink(CStationLink& link, INotifySink& sink)
{
    link.SetSink(&sink);
}

void CloseStationLinkForExit(CStationLink& link)
{
    // Closing the link makes every running dialogue fail its next take at
    // once; after they have ended nothing is left to post to the pages.
    DialogueRequestStop(link);
    SerialClose(link.Channel());
    WorkersWaitIdle(kWorkersIdleWaitMs);
    link.SetSink(nullptr);
    DialogueClearStop(link);
}

std::vector<SSerInfo> ListedPorts(const std::vector<SSerInfo>& fixed, std::string* failure)
{
    std::vector<SSerInfo> found;
    try {
        ListComPorts(found);
    } catch (const PortDiscoveryError& error) {
        *failure = error.what();
    }
    std::vector<SSerInfo> ports = fixed;
    for (SSerInfo& port : found) {
        bool listed = false;
        for (const SSerInfo& entry : fixed)
            listed = listed || entry.path == port.path;
        if (!listed)
            ports.push_back(std::move(port));
    }
    return ports;
}

int PortToSelect(const std::vector<SSerInfo>& ports, const std::string& selectedPath)
{
    for (size_t k = 0; k < ports.size(); ++k) {
        if (!selectedPath.empty() && ports[k].path == selectedPath)
            return static_cast<int>(k);
    }
    return ports.empty() ? -1 : 0;
}

SPortChoice PortChoiceAfterClose(const std::vector<SSerInfo>& ports, const std::string& path)
{
    // The port used last stays chosen, also a typed device path that no
    // listing shows.
    SPortChoice choice;
    for (size_t k = 0; k < ports.size(); ++k) {
        if (ports[k].path == path) {
            choice.index = static_cast<int>(k);
            return choice;
        }
    }
    choice.typed = path;
    return choice;
}

SPortChoice RememberedPortChoice(const std::vector<SSerInfo>& ports, const std::string& path)
{
    if (path.empty())
        return {};
    SPortChoice choice = PortChoiceAfterClose(ports, path);
    if (choice.index >= 0)
        return choice;
    // A typed name stays only while the system knows such a device.
    std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    wchar_t target[512];
    if (QueryDosDeviceW(WideFromUtf8(name).c_str(), target, 512) == 0)
        return {};
    return choice;
}

namespace
{

constexpr wchar_t kRememberedKey[] = L"Software\\qlxbs\\QlxBsUserCfg";

} // namespace

std::string RememberedValue(const std::string& key)
{
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kRememberedKey, WideFromUtf8(key).c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &bytes) != ERROR_SUCCESS)
        return {};
    return Utf8FromWide(value);
}

void Remember(const std::string& key, const std::string& value)
{
    const std::wstring wide = WideFromUtf8(value);
    RegSetKeyValueW(HKEY_CURRENT_USER, kRememberedKey, WideFromUtf8(key).c_str(), REG_SZ,
                    wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

std::optional<SPortToOpen> PortToOpen(const std::vector<SSerInfo>& ports, int selected,
                                      const std::string& shownText)
{
    // A listed port opens by its device path; a text typed into the box that
    // is not a listed entry is taken as a device name or path of its own.
    const size_t first = shownText.find_first_not_of(" \t");
    const std::string shown =
        first == std::string::npos
            ? std::string()
            : shownText.substr(first, shownText.find_last_not_of(" \t") - first + 1);
    if (selected >= 0 && selected < static_cast<int>(ports.size()) &&
        shown == ports[selected].displayName) {
        const SSerInfo& port = ports[selected];
        if (port.path.empty())
            return std::nullopt;
        return SPortToOpen{port.path, port.comName, port.deviceText};
    }
    if (shown.empty())
        return std::nullopt;
    return SPortToOpen{shown, shown, {}};
}

std::string OpenFailureWords(const SPortFailure& failure)
{
    const std::string title = "端口打开失败";
    // The system's own text stays beside the Chinese words, for whoever
    // searches for it or reads it to a colleague on the phone. No group
    // decides who may use a COM port on Windows: no dialout advice.
    const std::string bracket = failure.systemText.empty() ? "" : "（" + failure.systemText + "）";
    std::string why;
    switch (failure.cause) {
    case EPortFailure::kNone:
        return title;
    case EPortFailure::kPermission:
        why = "没有权限使用该端口" + bracket + "。";
        break;
    case EPortFailure::kBusy:
        why = "该端口正被其他程序使用，请先关闭那个程序" + bracket + "。";
        break;
    case EPortFailure::kNoSuchPort:
        why = "没有这个设备：请检查端口名称，以及串口适配器是否已插好" + bracket + "。";
        break;
    case EPortFailure::kLineSettings:
        why = "不是串口设备" + bracket + "：端口不接受串口的线路设置。";
        break;
    case EPortFailure::kLost:
        why = "端口已断开" + bracket + "。";
        break;
    case EPortFailure::kOther:
        why = failure.systemText.empty()
                  ? std::string("未知错误")
                  : SystemFailureWords(failure.systemCode, failure.systemText);
        break;
    }
    return title + "\n\n" + why;
}

std::string LostPortWords(const std::string& why)
{
    return SystemFailureWords(why);
}

std::string LostPortLine(const std::string& words)
{
    return "端口已断开：" + words + "。已关闭端口。\r\n";
}

std::string TimedLine(const std::string& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u ", now.wHour, now.wMinute, now.wSecond);
    // The station's texts carry their own CR LF; a lone CR or LF would show
    // as a box in the edit, and a text without CR LF is continued by the
    // next one on the same line.
    std::string line = time;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            line += "\r\n";
            ++k;
        } else if (text[k] != '\r' && text[k] != '\n') {
            line += text[k];
        }
    }
    return line;
}

std::string SettingsLogLine(const SNotification& note)
{
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        return TimedLine(note.text);
    case WM_DLG_FAILED:
        // The step and cause go to the pane as well: the status line shows
        // only the first one.
        return TimedLine(FailureWords(note.flag, note.step, note.steps, note.text, note.cause) +
                         "\r\n");
    default:
        return {};
    }
}

std::vector<std::string> ReadBackResultLines(bool ok, const ui::SettingsPageModel& model,
                                             const SBsSettings& read)
{
    std::vector<std::string> lines = {ok ? "获取配置成功！\r\n" : "获取配置失败！\r\n"};
    if (!ok || !model.ValuesShown())
        return lines;
    // After the result line: the pane's last words say what the page could
    // not fill, and that a failure is still there to be looked into.
    if (const std::string unknown = ui::UnknownControlWords(read, model.Family(), model.Version());
        !unknown.empty())
        lines.push_back("以下设置未能从基站读出，页面上留空，请选择后再按“设置”：" + unknown +
                        "\r\n");
    if (!model.LastFailure().empty())
        lines.push_back("注意：" + model.LastFailure() +
                        "。页面上是其后重新读出的设置，请核对。\r\n");
    return lines;
}

std::string WriteResultLine(bool ok)
{
    return ok ? "配置成功！\r\n" : "配置失败！\r\n";
}

std::vector<std::string> VerifyLines(const SBsSettings& written, const SBsSettings& read,
                                     int family, int version, std::vector<std::string>* differing)
{
    *differing = ui::DifferingMembers(written, read, family, version);
    if (differing->empty())
        return {"校验通过：读回的设置与写入的一致。\r\n"};
    std::vector<std::string> lines = {"校验失败：" + std::to_string(differing->size()) +
                                      " 项设置与写入的不同：\r\n"};
    for (const std::string& member : *differing) {
        const SSettingInfo* setting = FindSetting(member);
        int32_t SBsSettings::*field = setting != nullptr ? setting->field : nullptr;
        const bool readBack = field != nullptr && ReadMarkOf(read, field) != EReadMark::kUnread;
        lines.push_back(
            "    " + SettingWords(member) + "：写入 " +
            std::to_string(field != nullptr ? written.*field : 0) + "，" +
            (readBack ? "读回 " + std::to_string(read.*field) : std::string("未能读回")) + "\r\n");
    }
    return lines;
}

bool ParseLeadingInt(const std::string& text, int* value)
{
    // Read as the page's data exchange has always read a number: blanks, a
    // sign, digits; what follows the digits is ignored; 63 characters at most.
    const std::string head = text.substr(0, 63);
    size_t pos = head.find_first_not_of(" \t\r\n\v\f");
    if (pos == std::string::npos)
        return false;
    bool negative = false;
    if (head[pos] == '+' || head[pos] == '-') {
        negative = head[pos] == '-';
        ++pos;
    }
    long long magnitude = 0;
    int digits = 0;
    for (; pos < head.size() && head[pos] >= '0' && head[pos] <= '9'; ++pos, ++digits) {
        if (magnitude <= LLONG_MAX / 100)
            magnitude = magnitude * 10 + (head[pos] - '0');
    }
    if (digits == 0)
        return false;
    // Beyond 32 bits is clamped, so that the range check refuses it.
    const long long signedValue = negative ? -magnitude : magnitude;
    *value = static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
    return true;
}

std::string EditRefusal(const std::string& channelText, const std::string& passwordText,
                        int* channel, int* password, bool* refusedChannel)
{
    *refusedChannel = true;
    if (!ParseLeadingInt(channelText, channel))
        return "请输入一个整数。";
    *refusedChannel = false;
    if (!ParseLeadingInt(passwordText, password))
        return "请输入一个整数。";
    const auto range = [](const SSettingInfo& setting) {
        return "请输入一个 " + std::to_string(setting.minValue) + " 至 " +
               std::to_string(setting.maxValue) + " 之间的整数。";
    };
    const SSettingInfo& channelRange = SettingInfo(ESetting::kChannel);
    if (!InSettingRange(channelRange, *channel)) {
        *refusedChannel = true;
        return range(channelRange);
    }
    const SSettingInfo& passwordRange = SettingInfo(ESetting::kPassword);
    if (!InSettingRange(passwordRange, *password))
        return range(passwordRange);
    return {};
}

bool InterfaceChosenByOperator(int brandIndex)
{
    return brandIndex == 0;
}

namespace
{

// Numbers beyond what the station can be set to are not padded: such a
// value selects nothing, as any value outside its list does.
int PaddedUpTo(int32_t SBsSettings::*member, int shown)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr && shown <= setting->maxValue ? shown : -1;
}

std::string NumberItem(int number)
{
    return "编号 " + std::to_string(number);
}

} // namespace

std::vector<std::string> BrandItems(const CTallyCatalogue& catalogue, int shownBrand)
{
    std::vector<std::string> items;
    for (int slot = 0; slot < catalogue.ShownCount(); ++slot)
        items.push_back(catalogue.Shown(slot).name);
    const int last = PaddedUpTo(&SBsSettings::switcherBrand, shownBrand);
    for (int number = static_cast<int>(items.size()); number <= last; ++number)
        items.push_back(NumberItem(number));
    return items;
}

std::vector<std::string> ModelItems(const CTallyCatalogue& catalogue, int brandSlot, int shownModel)
{
    std::vector<std::string> items;
    if (brandSlot < 0)
        return items;
    if (brandSlot < catalogue.ShownCount())
        for (const STallyModel* model = catalogue.Shown(brandSlot).models; model;
             model = model->next)
            items.push_back(model->name);
    // A brand the catalogue lists without models, or does not list at all,
    // still has model 0 to write.
    const int last = std::max(PaddedUpTo(&SBsSettings::switcherModel, shownModel), 0);
    for (int number = static_cast<int>(items.size()); number <= last; ++number)
        items.push_back(NumberItem(number));
    return items;
}

bool ModelDefaults(const CTallyCatalogue& catalogue, int brand, int model, int* tallyType,
                   int* gpioType)
{
    if (model < 0) {
        // A brand chosen: its first model's interface and input mode.
        if (brand < 0 || brand >= catalogue.ShownCount() || !catalogue.Shown(brand).models)
            return false;
        *tallyType = catalogue.Shown(brand).models->defTallyType;
        *gpioType = catalogue.Shown(brand).models->defGpioType;
        return true;
    }
    // The catalogue's own numbers decide, not the positions in the lists.
    for (int slot = 0; slot < catalogue.BrandCount(); ++slot) {
        if (catalogue.Brand(slot).index != brand)
            continue;
        for (const STallyModel* entry = catalogue.Brand(slot).models; entry; entry = entry->next) {
            if (entry->index == model) {
                *tallyType = entry->defTallyType;
                *gpioType = entry->defGpioType;
                return true;
            }
        }
        return false;
    }
    return false;
}

SProgress DialogueProgress(const SNotification& note, SProgress before)
{
    switch (note.code) {
    case WM_DLG_STARTED:
        return {true, 0, 0};
    case WM_DLG_PROGRESS:
        return {true, note.step, note.steps > 0 ? note.steps : 1};
    case WM_DLG_ENDED:
        return {};
    default:
        return before;
    }
}

void ImportCommand(int) {}

std::string ImportStatusText()
{
    return {};
}

std::string ImportLogText(const SNotification& note)
{
    return note.code == WM_IMP_APPENDLOG ? note.text : std::string();
}

std::vector<std::string> ProductionPortColumns()
{
    return {"端口", "状态"};
}

std::vector<std::string> ProductionResultColumns()
{
    // The exported table's header names the same columns: one description.
    std::string csv = ui::ResultsCsv({});
    if (csv.rfind("\xEF\xBB\xBF", 0) == 0)
        csv.erase(0, 3);
    return SplitCsvLine(csv.substr(0, csv.find('\r')));
}

std::string ProductionPortStatus(const SSerInfo&)
{
    return {};
}

void ProductionCommand(int) {}

} // namespace qlx::win::seams
