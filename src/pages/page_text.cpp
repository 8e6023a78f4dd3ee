#include "pages/page_text.h"

#include "pages/answer_keys.h"
#include "platform/platform.h"

#include <iterator>

namespace qlx::pages
{

namespace
{

// In EPageControl's order. The access keys do not repeat within a page.
constexpr SControlText kControlTexts[] = {
    {"连接", 0, ""},
    {"端口：", 'D', ""},
    {"打开端口", 'O', ""},
    // Another key than 打开端口's: Alt+O pressed twice never closes the port
    // it has just opened.
    {"关闭端口", 'C', ""},
    {"刷新", 'F', "重新列出串口"},
    {"读取", 'R', "从基站重新读取全部设置（F5）"},
    {"保存配置…", 'P', "把页面上的设置保存为配置文件（JSON）（Ctrl+S）"},
    {"载入配置…", 'L', "把配置文件的设置填入页面；按“设置”后才写入基站（Ctrl+O）"},
    {"写入后校验", 'V', "设置完成后重新读取，列出与写入不同的设置"},
    {"设置", 'S', ""},
    {"设置内容", 0, ""},
    {"导入配置文件", 0, ""},
    {"配置文件：", 'P', ""},
    {"", 0, "配置文件的路径，可以直接输入"},
    {"打开", 'O', ""},
    {"导入", 'I', ""},
    // The frame's key goes to the first control in it, the list of ports.
    {"端口（勾选参与批量配置的端口）", 'L', ""},
    {"", 0, "输入设备路径或名称后按回车或“添加”，该端口即列入并勾选",
     "未列出的端口：输入设备路径，如 "},
    {"添加", 'D', ""},
    {"配置与每台基站的覆盖设置", 0, ""},
    {"配置文件：", 'R', ""},
    {"", 0, "", "“常规设置”页保存的配置（JSON）"},
    {"选择…", 'O', ""},
    {"不覆盖：每台基站都按配置文件写入", 'N', ""},
    {"频道从", 'C', ""},
    {"起逐台递增，跳过：", 0, ""},
    {"", 0, "这些频道不分配给任何基站；逗号分隔，可写范围，例：5,7,20-25", "例：5,7,20-25"},
    {"", 0, "下一台基站将写入的频道；写入失败的频道会交给其后的基站"},
    {"计划文件", 'P', ""},
    {"", 0,
     "每台基站一行“频道,密码”，按顺序分配；第一行可为标题 channel,password；"
     "任一项可留空（保持配置文件的值）",
     "CSV，每台基站一行：频道,密码"},
    {"选择…", 'B', ""},
    {"开始", 'S', "每个勾选的端口等待基站开机，写入配置后校验，然后等待下一台"},
    // The words change to "正在停止…" while the workers finish; the key stays.
    {"停止", 'T', "可选择完成正在写入的基站后停止，或立即停止（正在写入的基站只写入一部分）"},
    {"导出 CSV…", 'E', ""},
    {"帮助", 'H', "关于本程序"},
    {"关于 QLX-BS...", 'A', ""},
};

constexpr const char* kPageTitles[] = {"常规设置", "导入配置", "批量配置"};
static_assert(std::size(kControlTexts) == static_cast<size_t>(EPageControl::kAbout) + 1);

} // namespace

const SControlText& PageControlText(EPageControl control)
{
    return kControlTexts[static_cast<size_t>(control)];
}

std::string Caption(EPageControl control)
{
    const SControlText& text = PageControlText(control);
    return WithAccessKey(text.words, text.key);
}

std::string Hint(EPageControl control)
{
    const std::string hint = PageControlText(control).hint;
    return control == EPageControl::kPortPath ? hint + PortPathExample() : hint;
}

std::span<const char* const> PageTitles()
{
    return kPageTitles;
}

SFileChooserText ProfileFileChooser(bool save)
{
    return {save ? "保存配置" : "载入配置", {{"基站配置", "*.json"}, {"所有文件", "*"}}};
}

// Shown with half-width brackets, as every filter is: the original page's
// closing full-width one read as a typo.
SFileChooserText ScriptFileChooser()
{
    return {"", {{"对讲机配置文件", "*.txt"}, {"所有文件", "*"}}};
}

} // namespace qlx::pages
