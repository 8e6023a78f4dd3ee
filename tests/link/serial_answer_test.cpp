// A take that knows the answer it waits for: it returns once the answer is
// in and the line has settled, and everything else is taken as before,
// against a pseudo-terminal or an in-process line.
#include "channel_fixture.h"

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qlx::test
{
namespace
{

using Clock = std::chrono::steady_clock;

class AnswerTest : public ChannelTest
{
protected:
    // A cycle long enough that no case meets its end: the gap alone ends a
    // cycle the test does not.
    static SLinkTimings AnswerTimings()
    {
        SLinkTimings t = Fast();
        t.readCycleMs = 5000;
        t.interByteGapMs = 500;
        t.takeWaitMs = 6000;
        return t; // the standard answerSettleMs
    }
};

// The answer the takes below wait for.
bool ChannelIs12(std::string_view text)
{
    return text.find("is 12\r\n") != std::string_view::npos;
}

struct SPiece {
    int afterMs; // after the piece before, or the start
    std::string bytes;
};

struct SAnswerCase {
    const char* name;
    std::vector<SPiece> pieces;
    bool beforeTake; // all pieces come before the take begins, the last one a moment before
    bool stored;     // ...and have been stored by a cycle that ended
    int capacity;
    std::string taken;
    bool early; // the answer ends the take, not the gap
};

void PrintTo(const SAnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class AnswerTakeTest : public AnswerTest, public ::testing::WithParamInterface<SAnswerCase>
{
};

TEST_P(AnswerTakeTest, TakesTheWholeAnswerAsSoonAsItIsInAndTheRestAsBefore)
{
    const SAnswerCase& c = GetParam();
    const SLinkTimings t = AnswerTimings();
    Open(t);
    std::string sent;
    for (const SPiece& piece : c.pieces)
        sent += piece.bytes;
    Clock::time_point lastPiece;
    auto send = [&] {
        for (const SPiece& piece : c.pieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.afterMs));
            m_peer->Send(piece.bytes);
        }
        lastPiece = Clock::now();
    };
    std::thread station;
    if (c.stored) {
        StoreAndSettle(sent);
        lastPiece = Clock::now();
    } else if (c.beforeTake)
        send();
    else
        station = std::thread(send);

    std::vector<char> dest(static_cast<size_t>(c.capacity) + 1);
    const int result = SerialRead(m_channel, dest.data(), c.capacity, ChannelIs12);
    const Clock::time_point returned = Clock::now();
    if (station.joinable())
        station.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(dest.data()), c.taken);
    const auto afterLastMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(returned - lastPiece).count();
    if (c.early)
        EXPECT_LT(afterLastMs, t.interByteGapMs / 2) << "the take waited for the gap";
    else
        EXPECT_GE(afterLastMs, t.interByteGapMs - 1) << "the take ended before the gap";
    // The hook saw every byte the take got, whichever rule ended the cycle.
    std::string hooked;
    for (const std::string& chunk : Chunks())
        hooked += chunk;
    EXPECT_NE(hooked.find(c.taken), std::string::npos);
}

const int kWhole = kSerialBufferSize - 1;

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTakeTest,
    ::testing::Values(
        SAnswerCase{"OneBurst",
                    {{20, "channel is 12\r\n"}},
                    false,
                    false,
                    kWhole,
                    "channel is 12\r\n",
                    true},
        // A USB adapter's frames, each well within the settle time.
        SAnswerCase{"AdapterFrames",
                    {{20, "chan"}, {16, "nel is 1"}, {9, "2\r"}, {16, "\n"}},
                    false,
                    false,
                    kWhole,
                    "channel is 12\r\n",
                    true},
        // A pause longer than the settle time inside the answer: the first
        // half does not pass, the take waits for the rest.
        SAnswerCase{"HalvesWithAPause",
                    {{20, "channel is 1"}, {150, "2\r\n"}},
                    false,
                    false,
                    kWhole,
                    "channel is 12\r\n",
                    true},
        // Bytes that follow within the settle time belong to the same burst.
        SAnswerCase{"TailWithinTheSettleTime",
                    {{20, "channel is 12\r\n"}, {10, "OK\r\n"}},
                    false,
                    false,
                    kWhole,
                    "channel is 12\r\nOK\r\n",
                    true},
        SAnswerCase{"EchoThenAnswer",
                    {{20, "get 4\n"}, {30, "channel is 12\r\n"}},
                    false,
                    false,
                    kWhole,
                    "get 4\nchannel is 12\r\n",
                    true},
        // Came before the take began: in the cycle in progress, or stored.
        SAnswerCase{"InTheCycleBeforeTheTake",
                    {{0, "channel is 12\r\n"}, {100, ""}},
                    true,
                    false,
                    kWhole,
                    "channel is 12\r\n",
                    true},
        SAnswerCase{"StoredBeforeTheTake",
                    {{0, "channel is 12\r\n"}},
                    false,
                    true,
                    kWhole,
                    "channel is 12\r\n",
                    true},
        // Text that never passes is taken by the gap, as always.
        SAnswerCase{
            "OtherAnswer", {{20, "ERR busy\r\n"}}, false, false, kWhole, "ERR busy\r\n", false},
        SAnswerCase{"LineEndNeverComes",
                    {{20, "channel is 12"}},
                    false,
                    false,
                    kWhole,
                    "channel is 12",
                    false},
        // A zero byte ends the chunk: the answer after it is never taken.
        SAnswerCase{"ZeroByteBeforeTheAnswer",
                    {{20, std::string("~\0channel is 12\r\n", 17)}},
                    false,
                    false,
                    kWhole,
                    "~",
                    false},
        // The test sees what the take hands out: not beyond its capacity.
        SAnswerCase{"AnswerBeyondTheCapacity",
                    {{20, "channel is 12\r\n"}},
                    false,
                    false,
                    8,
                    "channel ",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

using AnswerTakeRulesTest = AnswerTest;

// With a test, a take still hands out everything since the last take, and
// still gives up after its wait when nothing comes.
TEST_F(AnswerTakeRulesTest, TakeWithATestKeepsTheTakesRules)
{
    SLinkTimings t = AnswerTimings();
    t.takeWaitMs = 800;
    Open(t);
    std::vector<char> dest(kSerialBufferSize);
    const auto start = Clock::now();
    EXPECT_EQ(SerialRead(m_channel, dest.data(), kWhole, ChannelIs12), -2);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(t.takeWaitMs - 1));

    StoreAndSettle("left over\r\n");
    m_peer->Send("channel is 12\r\n");
    EXPECT_EQ(SerialRead(m_channel, dest.data(), kWhole, ChannelIs12), 0);
    EXPECT_EQ(std::string(dest.data()), "left over\r\nchannel is 12\r\n");
}

} // namespace
} // namespace qlx::test
