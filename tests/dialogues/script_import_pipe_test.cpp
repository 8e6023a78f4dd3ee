// Replay of a script handed over through a named pipe (POSIX): the shell's
// qlxbs-cli import <(...) gives one.
#include "station_fixture.h"

#include "protocol/script_import.h"

#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace qlx::test
{
namespace
{

std::string Passed(const std::string& writeLine)
{
    return "IMP:配置成功----" + writeLine + "\r\n";
}
std::string Step(int k, int n)
{
    return "PROGRESS:2:" + std::to_string(k) + "/" + std::to_string(n);
}
std::string Begin(const std::string& name)
{
    return "IMP:BEGIN " + name + "\r\n";
}
std::string Summary(int sent, int passed, int failed)
{
    return "IMP:导入结束：发送 " + std::to_string(sent) + " 行，成功 " + std::to_string(passed) +
           " 对，失败 " + std::to_string(failed) + " 对\r\n";
}

// A script handed over through a pipe (qlxbs-cli import <(...)) can be read
// once only: the replay reads it whole, then counts and sends its lines.
TEST_F(StationTest, ScriptFromAPipeIsReplayed)
{
    Connect({});
    const std::string path = m_logFolder + "/script.fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&path] {
        std::ofstream(path, std::ios::binary) << "write get 4\nread channel is\nwrite get 1\n"
                                              << "read password is\n";
    });
    const int result = ImportScript(m_link, path.c_str());
    writer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"get 4\n", "get 1\n"}));
    EXPECT_EQ(Notes(), (std::vector<std::string>{
                           "STARTED:2", Begin("script.fifo"), Step(1, 2), Passed("write get 4\n"),
                           Step(2, 2), Passed("write get 1\n"), Summary(2, 2, 0), "ENDED:2"}));
}

} // namespace
} // namespace qlx::test
