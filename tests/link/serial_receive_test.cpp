// The receive thread's read cycles and the take that hands replies to the
// dialogues, against a pseudo-terminal or an in-process line.
#include "channel_fixture.h"

#include <string>
#include <thread>

namespace qlx::test
{
namespace
{

using ReceiveTest = ChannelTest;

TEST_F(ReceiveTest, BurstThatFillsTheReadIsDroppedWholeAndItsTailArrivesAlone)
{
    Open();
    StoreAndSettle("s");
    // 2048 bytes fill one read and are dropped; the 52 after them form the next cycle.
    m_peer->Send(std::string(2048, 'A') + std::string(52, 'B'));
    ASSERT_TRUE(WaitForChunks(2, 5000));
    EXPECT_EQ(Chunks(), (std::vector<std::string>{"s", std::string(52, 'B')}));
    const STake take = Take();
    EXPECT_EQ(take.result, 0);
    EXPECT_EQ(take.text, "s" + std::string(52, 'B'));
}

TEST_F(ReceiveTest, ZeroByteEndsTheChunkForHookAndStore)
{
    Open();
    m_peer->Send(std::string("ab\0cd", 5));
    ASSERT_TRUE(WaitForChunks(1, 5000));
    EXPECT_EQ(Chunks().front(), "ab");
    const STake take = Take();
    EXPECT_EQ(take.result, 0);
    EXPECT_EQ(take.text, "ab");
}

TEST_F(ReceiveTest, ChunkThatDoesNotFitIsDroppedAndReleasesTheWaitingTake)
{
    SLinkTimings t = Fast();
    t.takeWaitMs = 5000; // a take released by the pulse returns long before this
    Open(t);
    StoreAndSettle(std::string(2000, 'x'));
    m_peer->Send(std::string(100, 'y'));
    const STake take = Take();
    EXPECT_EQ(take.result, 0);
    EXPECT_EQ(take.text, std::string(2000, 'x'));
    EXPECT_LT(take.elapsedMs, t.takeWaitMs / 2) << "the dropped chunk did not release the take";
    EXPECT_EQ(Chunks().back(), std::string(100, 'y')) << "the hook sees a chunk the store drops";
}

TEST_F(ReceiveTest, TakeCopiesAtMostCapacityAndEmptiesTheWholeAccumulator)
{
    Open();
    m_peer->Send("0123456789");
    const STake first = Take(4);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.text, "0123");
    EXPECT_EQ(Take().result, -2) << "the part that did not fit was kept";
}

TEST_F(ReceiveTest, TextStoredBeforeTheTakeWaitsForTheFullTime)
{
    Open();
    StoreAndSettle("abc");
    const STake take = Take();
    EXPECT_EQ(take.result, 0);
    EXPECT_EQ(take.text, "abc");
    EXPECT_GE(take.elapsedMs, Fast().takeWaitMs - 1) << "released by a pulse of the past";
}

TEST_F(ReceiveTest, TextStoredBeforeTheTakeComesWithTheNextChunk)
{
    SLinkTimings t = Fast();
    t.takeWaitMs = 5000;
    Open(t);
    StoreAndSettle("abc");
    m_peer->Send("def");
    const STake take = Take();
    EXPECT_EQ(take.result, 0);
    EXPECT_EQ(take.text, "abcdef");
    EXPECT_LT(take.elapsedMs, t.takeWaitMs / 2);
}

TEST_F(ReceiveTest, EmptyTakeFailsAndLeavesTheDestinationUntouched)
{
    Open();
    const STake take = Take();
    EXPECT_EQ(take.result, -2);
    EXPECT_TRUE(take.destUntouched);
    EXPECT_GE(take.elapsedMs, Fast().takeWaitMs - 1);
}

// The dialogues are timed to these numbers: a reply is handed over half a
// second after its last byte, and a take gives up after a second and a half.
TEST_F(ReceiveTest, TakeAtTheRealTimings)
{
    Open(SLinkTimings{});
    std::thread station([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_peer->Send("OK value=12\r\n");
    });
    const STake reply = Take();
    station.join();
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.text, "OK value=12\r\n");
    EXPECT_GE(reply.elapsedMs, 100 + 500 - 1) << "the reply was handed over before its gap";
    EXPECT_LT(reply.elapsedMs, 1500);

    const STake silence = Take();
    EXPECT_EQ(silence.result, -2);
    EXPECT_GE(silence.elapsedMs, 1500 - 1);
}

// A late answer of the station on the line before (the operator gave up on
// it, closed the port and plugged in another) must never be read as the next
// station's answer: the close and the open each empty the receive text.
TEST_F(ReceiveTest, TextLeftAtCloseNeverReachesATakeAfterTheNextOpen)
{
    Open();
    StoreAndSettle("channel is 12\r\n");
    ASSERT_EQ(SerialClose(m_channel), 0);
    EXPECT_EQ(Take().result, -2) << "the close kept the old station's text";
    Open();
    const STake take = Take();
    EXPECT_EQ(take.result, -2) << "the next open handed out the old station's text: " << take.text;
}

} // namespace
} // namespace qlx::test
