// One connection, the whole road: the serial channel opens the simulated
// station's port, the station powers on, the start-up detector logs in and the
// pages hear of it.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "../protocol/recording_sink.h"
#include "link/serial.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"
#include "support/test_line.h"

namespace qlx
{
namespace
{

using std::chrono::milliseconds;

// At the real timings the login line alone takes a second.
constexpr milliseconds kConnectWait{10000};

const char kPowerOnPrefix[] = "检测到设备开机，版本";
const char kConnected[] = "连接成功！\r\n";

// The link's numbers cut down, keeping their order: bytes paced, a gap far
// shorter than a cycle, a take that outlasts a cycle.
SLinkTimings ShortTimings()
{
    SLinkTimings t;
    t.bytePauseMs = 1;
    t.readCycleMs = 300;
    t.interByteGapMs = 40;
    t.takeWaitMs = 600;
    return t;
}

sim::SimOptions QuickStation(int family, const std::string& version)
{
    sim::SimOptions o;
    o.family = family;
    o.version = version;
    o.powerOnDelayMs = 50;
    o.replyDelayMs = 5;
    return o;
}

class SimLinkTest : public ::testing::Test
{
protected:
    void Open(sim::SimOptions options)
    {
        options.inProcess = test::TestLineInProcess();
        m_station = std::make_unique<sim::SimStation>(std::move(options));
        std::string error;
        ASSERT_TRUE(m_station->Start(&error)) << error;
        ASSERT_EQ(SerialOpen(m_link.Channel(), m_station->DevicePath().c_str()), 0);
    }
    std::vector<std::string> LoginLines() const
    {
        std::vector<std::string> logins;
        for (const sim::SimLine& line : m_station->ReceivedLines()) {
            if (line.text.find("admin") != std::string::npos)
                logins.push_back(line.text);
        }
        return logins;
    }
    int Count(int code) const
    {
        int n = 0;
        for (const SNotification& note : m_sink.Notes())
            n += note.code == code ? 1 : 0;
        return n;
    }

    test::CRecordingSink m_sink;
    std::unique_ptr<sim::SimStation> m_station;
    // Last: it closes before the station and the sink go.
    CStationLink m_link{&m_sink};
};

TEST_F(SimLinkTest, RoadOfOneConnectionAtTheRealTimings)
{
    Open(sim::SimOptions{}); // QLX-BS 2334, the station's own pace
    ASSERT_TRUE(m_sink.WaitFor(WM_CFG_CONNECTED, kConnectWait));

    EXPECT_EQ(m_link.State().family, kFamilyQlx);
    EXPECT_EQ(m_link.State().version, 2334);
    EXPECT_EQ(m_link.State().bannerSeen, 1);

    // The station received exactly the 20-byte login line with its code.
    std::string expectedLogin = "   \x1b\x1b\x1b admin 009012\n";
    EXPECT_EQ(sim::SimLoginCode("2334"), 9012);
    EXPECT_EQ(LoginLines(), std::vector<std::string>{expectedLogin});
    EXPECT_EQ(m_station->ReceivedBytes(), expectedLogin);
    EXPECT_TRUE(m_station->LoggedIn());

    std::string powerOn = std::string(kPowerOnPrefix) + "2.334，尝试连接...\r\n";
    std::vector<std::pair<int, std::string>> expected = {
        {WM_CFG_APPENDLOG, powerOn},    {WM_IMP_APPENDLOG, powerOn},    {WM_LINK_BANNER, "2:2334"},
        {WM_CFG_APPENDLOG, kConnected}, {WM_IMP_APPENDLOG, kConnected}, {WM_CFG_CONNECTED, ""},
    };
    std::vector<std::pair<int, std::string>> got;
    for (const SNotification& n : m_sink.Notes())
        got.push_back({n.code, n.code == WM_LINK_BANNER
                                   ? std::to_string(n.flag) + ":" + std::to_string(n.step)
                                   : n.text});
    EXPECT_EQ(got, expected);

    // What the receive thread stored: the start-up output up to the version,
    // then the confirmation; the first command is answered on the same link.
    char reply[kSerialBufferSize] = {};
    ASSERT_EQ(SerialRead(m_link.Channel(), reply, kSerialBufferSize - 1), 0);
    std::string stored = reply;
    EXPECT_NE(stored.find("QLX-BS startup version 2334"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Enter system mode"), std::string::npos) << stored;
    ASSERT_EQ(SerialWrite(m_link.Channel(), "get 4\n"), 0);
    ASSERT_EQ(SerialRead(m_link.Channel(), reply, kSerialBufferSize - 1), 0);
    EXPECT_NE(std::string(reply).find("channel is 12"), std::string::npos) << reply;
}

// Only the banner and its version are stored from the banner's chunk: what
// followed is the rest of the banner line, what came before belongs to the
// connection the banner ended.
TEST_F(SimLinkTest, WhatFollowsTheVersionInTheBannerChunkIsNotStored)
{
    SerialSetTimings(m_link.Channel(), ShortTimings());
    sim::SimOptions o = QuickStation(2, "2334");
    o.powerOnDelayMs = 60000; // stays off: the banner comes from the test alone
    Open(o);
    m_station->SendRaw("boot\r\nQLX-BS startup version 2334 (build 18)\r\nready\r\n");
    ASSERT_TRUE(m_sink.WaitFor(WM_IMP_APPENDLOG, kConnectWait));
    char reply[kSerialBufferSize] = {};
    ASSERT_EQ(SerialRead(m_link.Channel(), reply, kSerialBufferSize - 1), 0);
    EXPECT_STREQ(reply, "QLX-BS startup version 2334");
}

struct SFamilyCase {
    int family;
    const char* version;
    const char* shown;
    const char* code;
};

void PrintTo(const SFamilyCase& c, std::ostream* out)
{
    *out << "family " << c.family << " version " << c.version;
}

class SimLinkFamilyTest : public SimLinkTest, public ::testing::WithParamInterface<SFamilyCase>
{
};

TEST_P(SimLinkFamilyTest, EveryFamilyIsRecognisedAndLoggedIn)
{
    const SFamilyCase& c = GetParam();
    SerialSetTimings(m_link.Channel(), ShortTimings());
    Open(QuickStation(c.family, c.version));
    ASSERT_TRUE(m_sink.WaitFor(WM_CFG_CONNECTED, kConnectWait));
    EXPECT_EQ(m_link.State().family, c.family);
    EXPECT_EQ(m_link.State().version, std::atoi(c.version));
    ASSERT_EQ(LoginLines().size(), 1u);
    EXPECT_EQ(LoginLines()[0], std::string("   \x1b\x1b\x1b admin ") + c.code + "\n");
    ASSERT_FALSE(m_sink.Notes().empty());
    EXPECT_EQ(m_sink.Notes()[0].text, std::string(kPowerOnPrefix) + c.shown + "，尝试连接...\r\n");
}

INSTANTIATE_TEST_SUITE_P(Families, SimLinkFamilyTest,
                         ::testing::Values(SFamilyCase{0, "3037", "3.037", "012343"},
                                           SFamilyCase{1, "1205", "1.205", "004613"},
                                           SFamilyCase{2, "2217", "2.217", "008727"}),
                         [](const auto& info) {
                             return "Family" + std::to_string(info.param.family) + "Version" +
                                    info.param.version;
                         });

TEST_F(SimLinkTest, NoiseBeforeTheBannerDoesNotHideIt)
{
    SerialSetTimings(m_link.Channel(), ShortTimings());
    sim::SimOptions o = QuickStation(2, "2334");
    o.noiseBeforeBanner = true;
    Open(o);
    ASSERT_TRUE(m_sink.WaitFor(WM_CFG_CONNECTED, kConnectWait));
    EXPECT_EQ(m_link.State().version, 2334);
    EXPECT_EQ(LoginLines().size(), 1u);
}

TEST_F(SimLinkTest, RestartedStationIsDetectedAndLoggedInAgain)
{
    SerialSetTimings(m_link.Channel(), ShortTimings());
    sim::SimOptions o = QuickStation(2, "2334");
    o.restartAfterCommands = 1;
    Open(o);
    ASSERT_TRUE(m_sink.WaitFor(WM_CFG_CONNECTED, kConnectWait));
    ASSERT_EQ(SerialWrite(m_link.Channel(), "get 4\n"), 0);
    auto deadline = std::chrono::steady_clock::now() + kConnectWait;
    while (Count(WM_CFG_CONNECTED) < 2 && std::chrono::steady_clock::now() < deadline)
        m_sink.WaitFor(-1, milliseconds(20));
    EXPECT_EQ(Count(WM_CFG_CONNECTED), 2);
    EXPECT_EQ(LoginLines().size(), 2u);
    EXPECT_TRUE(m_station->LoggedIn());
}

TEST_F(SimLinkTest, HangUpIsReportedOnce)
{
    SerialSetTimings(m_link.Channel(), ShortTimings());
    sim::SimOptions o = QuickStation(2, "2334");
    o.hangUpAfterCommands = 0;
    Open(o);
    ASSERT_TRUE(m_sink.WaitFor(WM_CFG_CONNECTED, kConnectWait));
    SerialWrite(m_link.Channel(), "get 4\n");
    ASSERT_TRUE(m_sink.WaitFor(WM_LINK_LOST, kConnectWait));
    EXPECT_EQ(SerialWrite(m_link.Channel(), "get 1\n"), -2);
    m_sink.WaitFor(-1, milliseconds(200)); // room for a second report, which must not come
    EXPECT_EQ(Count(WM_LINK_LOST), 1);
}

} // namespace
} // namespace qlx
