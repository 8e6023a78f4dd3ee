// A port's failures in the operator's words, from Windows' numbers and
// texts: the same words as POSIX gives for the same failures.
#include "link/port_failure.h"

#include "platform/win_text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace qlx
{
namespace
{

TEST(PortFailureWords, CommonFailuresInChineseWithTheSystemText)
{
    const struct {
        DWORD error;
        const char* words;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "没有这个设备"},
        {ERROR_ACCESS_DENIED, "设备正被其他程序使用"},
        {ERROR_GEN_FAILURE, "输入/输出错误，适配器可能已拔出"},
        {ERROR_INVALID_PARAMETER, "端口不接受这些线路设置"},
    };
    for (const auto& c : cases) {
        const std::string system = WindowsErrorText(c.error);
        const std::string words = SystemFailureWords(static_cast<int>(c.error), "");
        EXPECT_EQ(words, std::string(c.words) + "（" + system + "）");
        EXPECT_EQ(SystemFailureWords(system), words); // the text alone says the same
    }
    EXPECT_EQ(SystemFailureWords(std::string("something new")), "something new");
}

} // namespace
} // namespace qlx
