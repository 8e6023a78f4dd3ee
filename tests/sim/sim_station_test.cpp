// The simulated station on a real pseudo-terminal, seen from the port.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

#include "port_client.h"
#include "sim/sim_frames.h"
#include "sim/sim_station.h"

namespace qlx::sim
{
namespace
{

constexpr int kWaitMs = 5000; // for what must come
// A wait for something ends as soon as it arrives, so its limit can be generous. A quiet check
// runs its full time unless the port hangs up, so this one is kept short.
constexpr int kQuietMs = 300; // for what must not

// Fits version 2334 alone; a test that sets another version needs another code.
const std::string kLogin2334 = "   \x1b\x1b\x1b admin 009012\n";

SimOptions Quick()
{
    SimOptions o;
    o.powerOnDelayMs = 20;
    o.replyDelayMs = 2;
    return o;
}

class SimStationTest : public ::testing::Test
{
protected:
    // A failed assertion in these helpers leaves the helper, not the test that called it.
    void Begin(SimOptions options)
    {
        m_station = std::make_unique<SimStation>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_station->Start(&error)) << error;
        ASSERT_TRUE(m_port.Open(m_station->DevicePath()));
    }
    // Waits for the banner and the rest of its line, which comes a moment later.
    void WaitBanner()
    {
        // `WaitFor` moves the mark just past its match, so the next wait finds the end of the
        // banner's own line and not that of an earlier boot line. It also leaves the mark where a
        // later `Quiet` can start from.
        ASSERT_TRUE(m_port.WaitFor("QLX-BS startup version 2334", kWaitMs)) << m_port.All();
        ASSERT_TRUE(m_port.WaitFor("\r\n", kWaitMs));
    }
    // Makes the login line the first received line, so a test's own first command is at index 1.
    void LogIn()
    {
        WaitBanner();
        m_port.Write(kLogin2334);
        ASSERT_TRUE(m_port.WaitFor("Enter system mode\r\n", kWaitMs)) << m_port.All();
    }
    std::unique_ptr<SimStation> m_station;
    // Declared after the station, so it is destroyed first and the port closes while the station
    // still exists.
    test::CPortClient m_port;
};

TEST_F(SimStationTest, PowersOnWhenThePortIsOpened)
{
    SimOptions o = Quick();
    o.family = 0;
    o.version = "3037";
    Begin(o);
    ASSERT_TRUE(m_port.WaitFor("Loading firmware...\r\n", kWaitMs));
    // "QLX-BS startup version" is part of this text as well, so the leading T is what tells this
    // family's banner from the other.
    ASSERT_TRUE(m_port.WaitFor("TQLX-BS startup version 3037", kWaitMs));
    ASSERT_TRUE(m_port.WaitFor("\r\n", kWaitMs)); // the rest of the banner's line
    EXPECT_FALSE(m_station->LoggedIn());
    EXPECT_TRUE(m_station->ReceivedBytes().empty());
}

TEST_F(SimStationTest, RightLoginCodeEntersCommandMode)
{
    Begin(Quick());
    EXPECT_EQ(SimLoginCode("2334"), 9012);
    LogIn();
    EXPECT_TRUE(m_station->LoggedIn());
    auto lines = m_station->ReceivedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kLogin2334);
}

TEST_F(SimStationTest, WrongLoginCodeIsRefusedAndCommandsGetNoAnswer)
{
    Begin(Quick());
    WaitBanner();
    m_port.Write("get 4\n");
    // One more than the right code, 9012.
    m_port.Write("   \x1b\x1b\x1b admin 009013\n");
    ASSERT_TRUE(m_port.WaitFor("Login incorrect\r\n", kWaitMs));
    m_port.Write("get 4\n");
    EXPECT_TRUE(m_port.Quiet(kQuietMs)) << m_port.TakeRest();
    EXPECT_EQ(m_port.All().find("Enter system mode"), std::string::npos);
    EXPECT_FALSE(m_station->LoggedIn());
}

TEST_F(SimStationTest, KeepsTheValuesItIsSetTo)
{
    SimOptions o = Quick();
    o.values.channel = 7;
    Begin(o);
    LogIn();
    // Taken before the first command is written, as the lower bound for its arrival time below.
    auto before = std::chrono::steady_clock::now();
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("channel is 7\r\n", kWaitMs));
    m_port.Write("set 4 33\n");
    ASSERT_TRUE(m_port.WaitFor("channel to 33\r\n", kWaitMs));
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("channel is 33\r\n", kWaitMs));
    m_port.Write("set 110 4\r\n");
    ASSERT_TRUE(m_port.WaitFor("power level set to 4\r\n", kWaitMs));
    // No command the station knows: it is answered with an error but still counts as a received
    // line.
    m_port.Write("reboot\n");
    ASSERT_TRUE(m_port.WaitFor("ERR", kWaitMs));
    EXPECT_EQ(m_station->Values().channel, 33);
    EXPECT_EQ(m_station->Values().powerLevel, 4);

    auto lines = m_station->ReceivedLines();
    // The login line, three commands on parameter 4, "set 110 4" and "reboot". The text keeps the
    // line ending as it was sent, so index 4 ends in "\r\n".
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].text, "get 4\n");
    EXPECT_EQ(lines[4].text, "set 110 4\r\n");
    EXPECT_GE(lines[1].at, before);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].at, lines[i].at);
}

TEST_F(SimStationTest, EchoSendsEveryByteBack)
{
    SimOptions o = Quick();
    o.echo = true;
    Begin(o);
    LogIn(); // the login line comes back before the answer
    size_t echoed = m_port.All().find(kLogin2334);
    ASSERT_NE(echoed, std::string::npos);
    EXPECT_LT(echoed, m_port.All().find("Enter system mode"));
    m_port.Write("get 12\n");
    // One search text across the echo and the answer, so nothing may come between them.
    ASSERT_TRUE(m_port.WaitFor("get 12\nscene level is 1\r\n", kWaitMs));
}

TEST_F(SimStationTest, SplitAnswerComesInTwoHalves)
{
    SimOptions o = Quick();
    o.splitReplyPauseMs = 500;
    Begin(o);
    LogIn();
    m_port.Write("get 1\n"); // "password is 123456\r\n": 20 bytes, halves of 10
    ASSERT_TRUE(m_port.WaitFor("password i", kWaitMs));
    // Had the whole answer come at once, the rest would be "s 123456\r\n" here. The 500 ms pause
    // leaves time to look before the second half arrives.
    EXPECT_EQ(m_port.TakeRest(), "");
    ASSERT_TRUE(m_port.WaitFor("s 123456\r\n", kWaitMs));
}

// Behind a USB adapter each answer comes in the seed's frames, whole and in
// order; each line's answer time holds its frames' intervals.
TEST_F(SimStationTest, UsbAdapterAnswersInTheFramesOfItsSeed)
{
    SimOptions o = Quick();
    o.usbAdapterSeed = 7;
    Begin(o);
    LogIn();
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("channel is 12\r\n", kWaitMs));
    m_port.Write("get 110\n");
    ASSERT_TRUE(m_port.WaitFor("power level is 2\r\n", kWaitMs));
    EXPECT_TRUE(m_port.Quiet(kQuietMs)) << m_port.TakeRest();

    // One generator runs through the three answers, because the frames of an answer depend on what
    // the earlier ones drew. The list of answers must therefore keep the order of the lines, login
    // first.
    std::mt19937 rng(7);
    const std::vector<SimLine> lines = m_station->ReceivedLines();
    const char* answers[] = {"Enter system mode\r\n", "channel is 12\r\n", "power level is 2\r\n"};
    ASSERT_EQ(lines.size(), std::size(answers));
    for (size_t i = 0; i < lines.size(); ++i) {
        int framesMs = 0;
        for (const SimFrame& frame : SimUsbFrames(answers[i], rng))
            framesMs += frame.afterMs;
        // A lower bound only: scheduling can add time to an answer but not take any away.
        EXPECT_GE(lines[i].answerMs, o.replyDelayMs + framesMs) << lines[i].text;
    }
}

TEST_F(SimStationTest, SilentParametersGetNoAnswer)
{
    SimOptions o = Quick();
    o.silentParams = {31};
    Begin(o);
    LogIn();
    m_port.Write("get 31\n");
    m_port.Write("set 31 50\n");
    EXPECT_TRUE(m_port.Quiet(kQuietMs)) << m_port.TakeRest();
    // An answer to the next parameter shows that the station is still listening and was silent for
    // parameter 31 alone.
    m_port.Write("get 32\n");
    EXPECT_TRUE(m_port.WaitFor("echo cancel is enable\r\n", kWaitMs));
}

TEST_F(SimStationTest, HangsUpWhenTheCommandAfterTheLastArrives)
{
    SimOptions o = Quick();
    // The login line is not counted: one command is answered and the second ends the connection.
    o.hangUpAfterCommands = 1;
    Begin(o);
    LogIn();
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("channel is 12\r\n", kWaitMs));
    m_port.Write("get 1\n");
    // This reads until the hang-up, so the search below sees all that the station sent.
    EXPECT_TRUE(m_port.WaitHangUp(kWaitMs));
    EXPECT_EQ(m_port.All().find("password"), std::string::npos);
}

TEST_F(SimStationTest, RestartsAfterTheCommandsAndWantsANewLogin)
{
    SimOptions o = Quick();
    o.restartAfterCommands = 1;
    Begin(o);
    LogIn();
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("channel is 12\r\n", kWaitMs));
    // The mark stands behind the first answer, so this can match only a second banner, sent
    // without the port being opened again.
    WaitBanner();
    EXPECT_FALSE(m_station->LoggedIn());
    m_port.Write("get 4\n");
    EXPECT_TRUE(m_port.Quiet(kQuietMs)) << m_port.TakeRest();
    m_port.Write(kLogin2334);
    ASSERT_TRUE(m_port.WaitFor("Enter system mode\r\n", kWaitMs));
    m_port.Write("get 4\n"); // only one restart
    ASSERT_TRUE(m_port.WaitFor("channel is 12\r\n", kWaitMs));
    EXPECT_TRUE(m_port.Quiet(kQuietMs)) << m_port.TakeRest();
}

TEST_F(SimStationTest, NoiseWithZeroBytesComesBeforeTheBanner)
{
    SimOptions o = Quick();
    o.noiseBeforeBanner = true;
    Begin(o);
    ASSERT_TRUE(m_port.WaitFor("QLX-BS startup version 2334", kWaitMs));
    std::string before = m_port.All().substr(0, m_port.All().find("QLX-BS"));
    // A zero byte would end a C string before the banner; the received text is kept with its
    // length, so the banner is still found behind it.
    EXPECT_NE(before.find('\0'), std::string::npos);
    EXPECT_NE(before.find('\xff'), std::string::npos);
}

TEST_F(SimStationTest, IgnoredSetsAreAcknowledgedButNotKept)
{
    SimOptions o = Quick();
    o.ignoreSetParams = {1};
    Begin(o);
    LogIn();
    m_port.Write("set 1 5\n");
    ASSERT_TRUE(m_port.WaitFor("password", kWaitMs));
    m_port.Write("set 4 40\n");
    ASSERT_TRUE(m_port.WaitFor("channel to 40", kWaitMs));
    EXPECT_EQ(m_station->Values().password, 123456);
    EXPECT_EQ(m_station->Values().channel, 40);
}

TEST_F(SimStationTest, CustomReplyReplacesTheStationsOwn)
{
    SimOptions o = Quick();
    // Keyed by the command without its line ending.
    o.customReplies["get 4"] = "chan 99\r\n";
    Begin(o);
    LogIn();
    m_port.Write("get 4\n");
    ASSERT_TRUE(m_port.WaitFor("chan 99\r\n", kWaitMs));
    m_port.Write("get 1\n");
    ASSERT_TRUE(m_port.WaitFor("password is 123456\r\n", kWaitMs));
    // The station's own words never came, so the custom reply stands in place of its answer, not
    // beside it.
    EXPECT_EQ(m_port.All().find("channel"), std::string::npos);
}

TEST_F(SimStationTest, RestartAndReopenBothPowerTheStationOnAgain)
{
    Begin(Quick());
    LogIn();
    // Power goes off and on while the port stays open, so the login must be forgotten without a
    // hang-up.
    m_station->Restart();
    WaitBanner();
    EXPECT_FALSE(m_station->LoggedIn());
    m_port.Write(kLogin2334);
    ASSERT_TRUE(m_port.WaitFor("Enter system mode\r\n", kWaitMs));
    EXPECT_TRUE(m_station->LoggedIn());

    // Closing the port powers the station off; opening it again powers it on.
    m_port.Close();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // The station notices the closed port in its own time, so the test polls for it and gives up
    // at the deadline.
    while (m_station->LoggedIn() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(m_station->LoggedIn());
    // A new client holds nothing from the first session, so the banner it finds was sent after the
    // reopening.
    test::CPortClient again;
    ASSERT_TRUE(again.Open(m_station->DevicePath()));
    ASSERT_TRUE(again.WaitFor("QLX-BS startup version 2334", kWaitMs));
    m_station->SendRaw("hello\r\n");
    ASSERT_TRUE(again.WaitFor("hello\r\n", kWaitMs));
}

TEST(SimStation, StopTwiceAndStartTwice)
{
    SimStation station(Quick());
    ASSERT_TRUE(station.Start());
    std::string error;
    // Starting a running station is refused with a reason; the first call shows that the error
    // text is optional.
    EXPECT_FALSE(station.Start(&error));
    EXPECT_FALSE(error.empty());
    station.Stop();
    station.Stop();
}

} // namespace
} // namespace qlx::sim
