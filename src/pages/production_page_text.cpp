#include "pages/production_page_text.h"

namespace qlx::pages
{
namespace
{

constexpr const char* kResultHeaders[] = {"批次", "时间",     "端口", "型号", "版本",
                                          "频道", "修改内容", "校验", "结果"};

} // namespace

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
        break;
    }
    return {"导出结果", {{"CSV", "*.csv"}}};
}

const SProductionTips& ProductionTips()
{
    static const SProductionTips tips = {
        "这些频道不分配给任何基站；逗号分隔，可写范围，例：5,7,20-25",
        "每台基站一行“频道,密码”，按顺序分配；第一行可为标题 channel,password；"
        "任一项可留空（保持配置文件的值）",
        "每个勾选的端口等待基站开机，写入配置后校验，然后等待下一台",
        "可选择完成正在写入的基站后停止，或立即停止（正在写入的基站只写入一部分）",
    };
    return tips;
}

} // namespace qlx::pages
