#include "pages/log_lines.h"

#include <string>

namespace qlx::pages
{

bool TellsOfAFailure(std::string_view line)
{
    // The words the pages and the core use for what went wrong ("配置失败",
    // "导入中止", "端口已断开", "获取配置不完整", "未能从基站读出", "校验失败",
    // "基站无应答", "文件无法打开", "格式错误"), the note that repeats one, the
    // line under a failed pair that says what it expected, and the lines
    // under a failed verify that say what the station holds ("频道：写入 55，
    // 读回 12").
    static constexpr std::string_view kWords[] = {"失败",   "中止",   "已断开", "不完整",
                                                  "未能",   "无应答", "无法",   "错误",
                                                  "注意：", "期望“",  "，读回 "};
    // A replay's summary counts its failed pairs even when there are none.
    constexpr std::string_view kNoneFailed = "失败 0 对";
    std::string words(line);
    for (size_t at = words.find(kNoneFailed); at != std::string::npos; at = words.find(kNoneFailed))
        words.erase(at, kNoneFailed.size());
    for (std::string_view word : kWords)
        if (words.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace qlx::pages
