/*
 * Supplies the production page's fixed texts: headers are handed out as views of static arrays, so
 * the spans stay valid for the whole program, and a result row becomes cells whose order has to
 * match kResultHeaders column by column.
 */
#include "pages/production_page_text.h"

namespace qlx::pages
{
namespace
{

constexpr const char* kPortListHeaders[] = {"端口", "状态"};
constexpr const char* kResultHeaders[] = {"批次", "时间",     "端口", "型号", "版本",
                                          "频道", "修改内容", "校验", "结果"};

} // namespace

std::span<const char* const> PortListHeaders()
{
    return kPortListHeaders;
}

std::span<const char* const> ResultHeaders()
{
    return kResultHeaders;
}

std::vector<std::string> ResultCells(const SResultRow& row)
{
    return {std::to_string(row.run),
            row.time,
            row.port,
            row.family,
            row.version > 0 ? std::to_string(row.version) : std::string(),
            row.channel ? std::to_string(*row.channel) : std::string(),
            row.changes,
            row.verify,
            row.ok ? std::string("成功") : row.failure};
}

SFileChooserText ProductionFileChooser(EProductionFile file)
{
    switch (file) {
    case EProductionFile::kProfile:
        return {"选择配置文件", {{"基站配置", "*.json"}, {"所有文件", "*"}}};
    case EProductionFile::kPlan:
        return {"选择计划文件", {{"计划", "*.csv;*.txt"}, {"所有文件", "*"}}};
    case EProductionFile::kExport:
        // Leaves the switch for the return below, which thus also gives a result for a value
        // outside the three cases.
        break;
    }
    return {"导出结果", {{"CSV", "*.csv"}}};
}

} // namespace qlx::pages
