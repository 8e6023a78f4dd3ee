// A port's failures in the operator's words, from POSIX's numbers and texts.
#include "link/port_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qlx
{
namespace
{

TEST(PortFailureWords, CommonFailuresInChineseWithTheSystemText)
{
    for (int error : {ENOENT, EBUSY, EACCES, EIO, ENOTTY}) {
        const std::string system = std::strerror(error);
        const std::string words = SystemFailureWords(error, "");
        EXPECT_NE(words.find("（" + system + "）"), std::string::npos) << words;
        EXPECT_NE(words.substr(0, 3), system.substr(0, 3)) << words; // Chinese first
        EXPECT_EQ(SystemFailureWords(system), words);                // the text alone says the same
        EXPECT_EQ(SystemFailureWords(error, "系统的另一种语言"),
                  words.substr(0, words.find("（")) + "（系统的另一种语言）");
    }
    EXPECT_EQ(SystemFailureWords(std::string("something new")), "something new");
    EXPECT_EQ(SystemFailureWords(0, ""), "");
    // The causes the port code chooses need no system words; "other" does.
    EXPECT_EQ(PortFailureWords({EPortFailure::kNoSuchPort, ENOENT, std::strerror(ENOENT)}),
              "没有这个端口");
    EXPECT_EQ(PortFailureWords({EPortFailure::kOther, EIO, std::strerror(EIO)}),
              SystemFailureWords(EIO, ""));
    for (EPortFailure cause : {EPortFailure::kNone, EPortFailure::kNoSuchPort, EPortFailure::kBusy,
                               EPortFailure::kPermission, EPortFailure::kLineSettings,
                               EPortFailure::kLost, EPortFailure::kOther})
        EXPECT_EQ(PortFailureFromName(PortFailureName(cause)), cause);
}

} // namespace
} // namespace qlx
