#include "win/model_seams.h"

#include "link/serial.h"
#include "link/worker.h"
#include "protocol/dialogue.h"
#include "ui/model/production_model.h"
#include "ui/model/settings_page_model.h"

#include <windows.h>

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

SCloseQuestion CloseQuestion(const CStationLink& link)
{
    SCloseQuestion question;
    question.ask = DialogueRunning(link) || WorkersRunning() > 0;
    if (question.ask)
        question.text = "正在与基站通信。现在关闭会在当前步骤完成后停止，"
                        "基站可能只写入了部分设置。\n\n确定要停止并关闭吗？";
    return question;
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

void SettingsCommand(ui::SettingsPageModel&, int) {}

std::string SettingsLogLine(const SNotification& note)
{
    if (note.code != WM_CFG_APPENDLOG)
        return {};
    SYSTEMTIME now;
    GetLocalTime(&now);
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u ", now.wHour, now.wMinute, now.wSecond);
    return time + note.text;
}

SProgress DialogueProgress(const ui::SettingsPageModel&)
{
    return {};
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
