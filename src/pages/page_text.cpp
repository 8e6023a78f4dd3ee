#include "pages/page_text.h"

#include "pages/answer_keys.h"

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
};
static_assert(std::size(kControlTexts) == static_cast<size_t>(EPageControl::kImport) + 1);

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
