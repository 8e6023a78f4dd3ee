#include "win/model_seams.h"

#include "ui/model/production_model.h"

namespace qlx::win::seams
{

namespace
{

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
