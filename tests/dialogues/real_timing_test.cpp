// One read-back and one write-down at the link's standard timings: 50 ms after
// every byte, a reply ending 500 ms after its last byte, 1500 ms take waits.
#include "station_fixture.h"

#include "protocol/settings.h"

namespace qlx::test
{
namespace
{

// Compares the record with the simulated station's own values instead of fixed numbers, so it
// holds whatever defaults the station starts with.
TEST_F(StationTest, ReadBackAtStandardTimings)
{
    sim::SimOptions options;
    options.replyDelayMs = 20;
    // Passing default timings replaces the fast ones the fixture uses elsewhere, so this test
    // takes noticeably longer.
    Connect(options, SLinkTimings{});
    SBsSettings settings;
    ASSERT_EQ(GetAllSettings(m_link, settings), 0);
    const sim::SimValues v = m_station->Values();
    EXPECT_EQ(settings.channel, v.channel);
    EXPECT_EQ(settings.password, v.password);
    EXPECT_EQ(settings.sceneLevel, v.sceneLevel);
    EXPECT_EQ(settings.bgSuppressOn, v.bgSuppressOn);
    EXPECT_EQ(settings.bgSuppressLevel, v.bgSuppressLevel);
    EXPECT_EQ(settings.switcherBrand, v.switcherBrand);
    EXPECT_EQ(settings.switcherModel, v.switcherModel);
    EXPECT_EQ(settings.tallyType, v.tallyType);
    EXPECT_EQ(settings.gpioType, v.gpioType);
    EXPECT_EQ(settings.returnVolume, v.returnVolume);
    EXPECT_EQ(settings.echoCancel, v.echoCancel);
    EXPECT_EQ(settings.powerLevel, v.powerLevel);
    const std::vector<std::string> notes = Notes();
    // Must stop the test here: stepping back four places in a shorter list is undefined.
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(notes.end() - 4, notes.end()),
              (std::vector<std::string>{"GET:1", "SHOW", "RELOAD", "ENDED:0"}));
    // One command for each of the twelve settings, so the default station has all gates open and
    // no command was sent twice.
    EXPECT_EQ(Commands().size(), 12u);
}

// The opposite direction: twelve chosen values are written, then looked up in the station itself
// rather than trusted from the result alone.
TEST_F(StationTest, WriteDownAtStandardTimings)
{
    sim::SimOptions options;
    options.replyDelayMs = 20;
    Connect(options, SLinkTimings{});
    SBsSettings settings;
    settings.channel = 61;
    settings.password = 24680;
    settings.sceneLevel = 4;
    settings.bgSuppressOn = 1;
    settings.bgSuppressLevel = 5;
    settings.switcherBrand = 3;
    settings.switcherModel = 6;
    settings.tallyType = 2;
    settings.gpioType = 1;
    settings.returnVolume = 100;
    // Zero is a real value here and for the power level; both must reach the station like the
    // others.
    settings.echoCancel = 0;
    settings.powerLevel = 0;
    ASSERT_EQ(SetAllSettings(m_link, OfThisConnection(settings)), 0);
    const sim::SimValues v = m_station->Values();
    EXPECT_EQ(v.channel, 61);
    EXPECT_EQ(v.password, 24680);
    EXPECT_EQ(v.sceneLevel, 4);
    EXPECT_EQ(v.bgSuppressOn, 1);
    EXPECT_EQ(v.bgSuppressLevel, 5);
    EXPECT_EQ(v.switcherBrand, 3);
    EXPECT_EQ(v.switcherModel, 6);
    EXPECT_EQ(v.tallyType, 2);
    EXPECT_EQ(v.gpioType, 1);
    EXPECT_EQ(v.returnVolume, 100);
    EXPECT_EQ(v.echoCancel, 0);
    EXPECT_EQ(v.powerLevel, 0);
    const std::vector<std::string> notes = Notes();
    // Guards the step back of three below. A write-down closes without the RELOAD that a read-back
    // posts.
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(notes.end() - 3, notes.end()),
              (std::vector<std::string>{"SET:1", "SHOW", "ENDED:1"}));
}

} // namespace
} // namespace qlx::test
