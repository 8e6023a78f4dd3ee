// The read-back against the simulated station: every family and both sides of
// every capability gate, the station's faulty replies, and a station that has
// not been seen to start.
#include "station_fixture.h"

#include "protocol/link_state.h"
#include "protocol/settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace qlx::test
{
namespace
{

// Longer than the fast link's inter-byte gap (40 ms), with room for a slow
// machine: the first half always ends its take alone.
constexpr int kSplitPauseMs = 250;

// A record full of a value no station reports, so that every member the
// read-back writes (or leaves alone) shows; every member is marked read, as
// after an earlier station's read-back.
SBsSettings Untouched()
{
    // 77 differs from each value in DistinctValues() and from the 0 written for a setting that is
    // not offered, so a member that still holds 77 afterwards was left alone.
    SBsSettings s;
    // The list is written out by hand: twelve station settings and the page's two shown members. A
    // setting added to the record has to be added here too, or a stale value in it would go
    // unnoticed.
    for (int32_t* m : {&s.channel, &s.sceneLevel, &s.bgSuppressOn, &s.bgSuppressLevel, &s.password,
                       &s.returnVolume, &s.tallyType, &s.gpioType, &s.echoCancel, &s.powerLevel,
                       &s.switcherBrand, &s.switcherModel, &s.shownBrand, &s.shownModel})
        *m = 77;
    // Starting from read makes the checks for unread mean something: that mark can only be there
    // afterwards if the read-back set it.
    for (EReadMark& mark : s.marks)
        mark = EReadMark::kRead;
    return s;
}

// A member kept from before the read-back must say so: it is not this
// station's value.
void ExpectUnread(const SBsSettings& s, int32_t SBsSettings::*member)
{
    // The mark is looked up by member pointer, so callers name the same member whose value they
    // have just compared with 77.
    EXPECT_EQ(ReadMarkOf(s, member), EReadMark::kUnread);
}

// The station's values for both parameterized tests. StepsFor() repeats them inside its report
// texts and the family test repeats them as numbers, so changing one here means changing those as
// well.
sim::SimValues DistinctValues()
{
    sim::SimValues v;
    v.channel = 33;
    v.password = 4455;
    v.sceneLevel = 3;
    v.bgSuppressOn = 1;
    v.bgSuppressLevel = 4;
    v.switcherBrand = 7;
    v.switcherModel = 2;
    v.tallyType = 5;
    v.gpioType = 1;
    v.returnVolume = 60;
    v.echoCancel = 1;
    // The report for this value shows 4, one more than the number held, while the record receives
    // 3 again. StepsFor() spells out the 4.
    v.powerLevel = 3;
    return v;
}

// One step of the read-back as the station's values make it go.
struct SStep {
    // The command as the station receives it, line feed included. SReadFault::command has none, so
    // the fault test appends one before comparing.
    std::string command;
    // The text expected for a good answer. It appears twice: in a LOG note and as a level 1 line
    // in the day's log.
    std::string report;
};

// Builds the expected dialogue in the order in which the read-back must ask. Eight steps are
// always there; the switcher gate adds two, return volume and echo one each, so the count runs
// from 8 to 12 and is the total shown in the progress notes.
std::vector<SStep> StepsFor(bool switcher, bool returnVolume, bool echo)
{
    std::vector<SStep> steps = {
        {"get 4\n", "频道是----33\r\n"},          {"get 1\n", "通信密码----4455\r\n"},
        {"get 12\n", "场景声等级----3.\r\n"},     {"get 27\n", "背景声抑制打开.\r\n"},
        {"get 23\n", "背景声抑制等级----4.\r\n"},
    };
    // Brand and model share one gate and come between the suppress level and the tally type. Their
    // place matters because the commands are compared as an ordered list.
    if (switcher) {
        steps.push_back({"get 18\n", "切换台品牌编号----7.\r\n"});
        steps.push_back({"get 19\n", "切换台型号编号----2.\r\n"});
    }
    steps.push_back({"get 14\n", "Tally类型----5.\r\n"});
    steps.push_back({"get 15\n", "Gpio类型----1.\r\n"});
    // Return volume is gated apart from echo: version 2218 of family 2 has the first without the
    // second. Its report also carries a percent sign, unlike the other numbers.
    if (returnVolume)
        steps.push_back({"get 31\n", "返送功能音量----60%.\r\n"});
    if (echo)
        steps.push_back({"get 32\n", "回声消除功能打开.\r\n"});
    // The power level is asked last whatever the gates say, so it is step 8 of 8 with all gates
    // closed and step 12 of 12 with all open.
    steps.push_back({"get 110\n", "发射功率等级----4.\r\n"});
    return steps;
}

// Each parameter gives a family, a version and the three gates expected open for them. The gates
// are stated in the case rather than computed, so the test checks the gate logic independently.
class ReadBackFamilyTest : public StationTest, public ::testing::WithParamInterface<SFamilyCase>
{
};

// Runs a full read-back against one station and compares commands, notes, day's log and record
// with lists built from StepsFor(). Whole lists are compared, so an extra, missing or misplaced
// entry fails as surely as a wrong one.
TEST_P(ReadBackFamilyTest, AsksForEverySettingTheStationOffersAndFillsTheRecord)
{
    const SFamilyCase& c = GetParam();
    sim::SimOptions options;
    options.family = c.family;
    options.version = c.version;
    options.values = DistinctValues();
    Connect(options);

    // The record starts out full of 77 so that the later checks can tell a 0 written for a setting
    // not offered from a member that was skipped.
    SBsSettings settings = Untouched();
    EXPECT_EQ(GetAllSettings(m_link, settings), 0);

    const std::vector<SStep> steps = StepsFor(c.switcher, c.returnVolume, c.echo);
    std::vector<std::string> commands;
    std::vector<std::string> notes = {"STARTED:0"};
    std::vector<SLogEntry> log;
    // Each step gives one command, two notes and two log lines, progress coming before the report.
    // With twelve steps the first pass adds "PROGRESS:0:1/12" and the channel report to the notes.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        commands.push_back(steps[k].command);
        notes.push_back("PROGRESS:0:" + std::to_string(k + 1) + "/" + std::to_string(steps.size()));
        notes.push_back("LOG:" + steps[k].report);
        log.push_back({1, steps[k].command});
        log.push_back({1, steps[k].report});
    }
    // These four follow the last step of a complete read-back, in this order. One that fails skips
    // the first three and posts only the end note, as the fault test shows.
    for (const char* closing : {"GET:1", "SHOW", "RELOAD", "ENDED:0"})
        notes.push_back(closing);
    // The outcome ends the dialogue's lines in the day's log.
    log.push_back({1, "读取成功：共 " + std::to_string(steps.size()) + " 步"});
    EXPECT_EQ(Commands(), commands);
    EXPECT_EQ(Notes(), notes);
    EXPECT_EQ(Log(), log);

    EXPECT_EQ(settings.channel, 33);
    EXPECT_EQ(settings.password, 4455);
    EXPECT_EQ(settings.sceneLevel, 3);
    EXPECT_EQ(settings.bgSuppressOn, 1);
    EXPECT_EQ(settings.bgSuppressLevel, 4);
    EXPECT_EQ(settings.tallyType, 5);
    EXPECT_EQ(settings.gpioType, 1);
    EXPECT_EQ(settings.powerLevel, 3);
    // A setting the station does not offer reads as 0, never as a stale value.
    EXPECT_EQ(settings.switcherBrand, c.switcher ? 7 : 0);
    // Model follows the same gate as brand: version 2333 of family 2 expects 0 for both, version
    // 2334 expects 7 and 2.
    EXPECT_EQ(settings.switcherModel, c.switcher ? 2 : 0);
    EXPECT_EQ(settings.returnVolume, c.returnVolume ? 60 : 0);
    EXPECT_EQ(settings.echoCancel, c.echo ? 1 : 0);
    // Every setting is marked: read, or not offered (which is not unread).
    for (const SSettingInfo& setting : SettingTable())
        EXPECT_EQ(ReadMarkOf(settings, setting.field),
                  SettingOffered(setting, c.family, std::stoi(c.version)) ? EReadMark::kRead
                                                                          : EReadMark::kNotOffered)
            << setting.name;
    // Settings that are not offered must not count as unread. For family 1 four of them are
    // missing, and the list still has to be empty.
    EXPECT_TRUE(UnreadSettings(settings, c.family, std::stoi(c.version)).empty());
    // The page's own members are never touched.
    EXPECT_EQ(settings.shownBrand, 77);
    EXPECT_EQ(settings.shownModel, 77);
}

// The versions stand on both sides of each gate. In family 2, return volume opens between 2217 and
// 2218, echo between 2321 and 2322, the switcher between 2333 and 2334; in family 0 the switcher
// opens between 3036 and 3037. Family 1 with version 2334 has all three closed, which shows that
// the version alone does not decide.
INSTANTIATE_TEST_SUITE_P(Gates, ReadBackFamilyTest,
                         ::testing::Values(SFamilyCase{2, "2217", false, false, false},
                                           SFamilyCase{2, "2218", false, true, false},
                                           SFamilyCase{2, "2321", false, true, false},
                                           SFamilyCase{2, "2322", false, true, true},
                                           SFamilyCase{2, "2333", false, true, true},
                                           SFamilyCase{2, "2334", true, true, true},
                                           SFamilyCase{0, "3036", false, true, true},
                                           SFamilyCase{0, "3037", true, true, true},
                                           SFamilyCase{1, "2334", false, false, false}),
                         [](const auto& info) {
                             // Gives names such as Family2V2217. GoogleTest needs names that are
                             // unique within the suite and made of plain letters and digits, so
                             // two cases may not share both family and version.
                             return "Family" + std::to_string(info.param.family) + "V" +
                                    info.param.version;
                         });

// A station whose answer to one command is faulty. Everything else it answers
// as the simulated station does (family 2, version 2334, all gates open).
struct SReadFault {
    // Also used as the generated test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* command;              // the command whose answer is replaced, without line feed
    const char* reply;                // the exact answer; nullptr: no answer at all
    const char* failure;              // logged at level 0 for that step; nullptr: nothing
    bool resultZero;                  // WM_CFG_GETRESULT 0 posted for that step
    std::vector<std::string> reports; // that step's reports, in order
    // True when this step stops the read-back: the result is -1, no later command is sent, and the
    // notes that close a complete run are left out.
    bool endsHere;
    // Run on the record at the very end, for what the faulty step stored or left alone.
    std::function<void(const SBsSettings&)> check;
};
// GoogleTest finds this overload by argument type and uses it to print the parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const SReadFault& c, std::ostream* out)
{
    *out << c.name;
}

class ReadBackFaultTest : public StationTest, public ::testing::WithParamInterface<SReadFault>
{
};

// Takes the number after the first space, "get 110" giving 110, because silent answers are chosen
// by number while replaced ones are chosen by the command's text. A command without a number makes
// stoi throw.
int ParamOf(const std::string& command)
{
    return std::stoi(command.substr(command.find(' ') + 1));
}

// Spoils the answer to one command and predicts the whole dialogue around it. Steps before the
// faulty one must go as usual, and so must those after it unless the fault ends the read-back.
TEST_P(ReadBackFaultTest, JudgesTheReplyByItsKeyWords)
{
    const SReadFault& c = GetParam();
    sim::SimOptions options;
    options.values = DistinctValues();
    // A null reply means silence and not an empty answer. The two are reported with different
    // causes, 1 for no answer and 2 for an answer that does not fit.
    if (c.reply != nullptr)
        options.customReplies[c.command] = c.reply;
    else
        options.silentParams.insert(ParamOf(c.command));
    Connect(options);

    SBsSettings settings = Untouched();
    // A fault that does not end the read-back still gives 0, even if it logged a failure and
    // posted GET:0. Callers learn of such a gap from the read marks, not from the result.
    EXPECT_EQ(GetAllSettings(m_link, settings), c.endsHere ? -1 : 0);

    // All gates are taken as open, which relies on the default family and version of the options.
    // That is also why 12 is written out in the expected texts below.
    const std::vector<SStep> steps = StepsFor(true, true, true);
    const std::string faulty = std::string(c.command) + "\n";
    int failedStep = 0;
    std::vector<std::string> commands;
    std::vector<std::string> notes = {"STARTED:0"};
    std::vector<SLogEntry> log;
    // Walks the good dialogue and swaps in the case's own expectations at the faulty step. The
    // command and its progress note are expected either way, since both come before the answer is
    // judged.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        commands.push_back(steps[k].command);
        notes.push_back("PROGRESS:0:" + std::to_string(k + 1) + "/12");
        log.push_back({1, steps[k].command});
        if (steps[k].command != faulty) {
            notes.push_back("LOG:" + steps[k].report);
            log.push_back({1, steps[k].report});
            continue;
        }
        // The failure line comes right after the command and before any report. In
        // SuppressMissingStillReadsEnable the log therefore holds "get 27", the failure, then the
        // report that suppression is on.
        if (c.failure != nullptr)
            log.push_back({0, c.failure});
        // Steps count from 1 in notes and log, so the password at index 1 gives "FAILED:0:2/12:1"
        // when the station is silent.
        failedStep = static_cast<int>(k) + 1;
        // A step that ends the read-back names itself and its cause first.
        if (c.endsHere)
            notes.push_back("FAILED:0:" + std::to_string(k + 1) +
                            "/12:" + (c.reply == nullptr ? "1" : "2"));
        // Independent of endsHere: a scene level without its key word posts GET:0 and the
        // read-back still goes on to the next step.
        if (c.resultZero)
            notes.push_back("GET:0");
        // A faulty answer can give no report, one or two. The answer holding both "enable" and
        // "disable" gives two, on and then off, and the later one decides the stored value.
        for (const std::string& report : c.reports) {
            notes.push_back("LOG:" + report);
            log.push_back({1, report});
        }
        if (c.endsHere)
            break;
    }
    if (!c.endsHere)
        for (const char* closing : {"GET:1", "SHOW", "RELOAD"})
            notes.push_back(closing);
    // The end note is expected on both paths, so whoever waits for it is released after a failure
    // as well.
    notes.push_back("ENDED:0");

    EXPECT_EQ(Commands(), commands);
    EXPECT_EQ(Notes(), notes);
    // The outcome comes last: where the read-back ended and why, or that it
    // did every step.
    std::vector<SLogEntry> got = Log();
    // This has to stop the test rather than just record a failure, because back() and pop_back()
    // on an empty vector are undefined.
    ASSERT_FALSE(got.empty());
    const SLogEntry outcome = got.back();
    got.pop_back();
    EXPECT_EQ(got, log);
    // On failure only the level and the opening text are compared, up to the bracket after the
    // step number. The rest names the setting and the cause, which differ from case to case.
    if (c.endsHere) {
        EXPECT_EQ(outcome.level, 2);
        EXPECT_TRUE(
            outcome.message.starts_with("读取失败：第 " + std::to_string(failedStep) + "/12 步（"))
            << outcome.message;
    } else {
        EXPECT_EQ(outcome, (SLogEntry{1, "读取成功：共 12 步"}));
    }
    c.check(settings);
}

// The braces fill SReadFault in member order, so the two booleans are told apart only by place:
// the first is the GET:0 note, the second ends the read-back. A missing key word ends it for
// channel, password, brand, gpio and return volume, but not for scene level, suppression and its
// level.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadBackFaultTest,
    ::testing::Values(SReadFault{"ChannelMissingEnds",
                                 "get 4",
                                 "unknown command\r\n",
                                 "频道获取失败\r\n",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.channel, 77); }},
                      // No "channel is " and a number: nothing is read, never a
                      // 0 the station did not say.
                      SReadFault{"ChannelWithoutKeyIsLeftUnread",
                                 "get 4",
                                 "channel 12\r\n",
                                 nullptr,
                                 false,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // The answer holds "channel", which is enough to go on
                                     // without a failure, but not the full key before the number.
                                     // The 12 must not be picked up.
                                     EXPECT_EQ(s.channel, 77);
                                     ExpectUnread(s, &SBsSettings::channel);
                                 }},
                      SReadFault{"PasswordMissingEnds",
                                 "get 1",
                                 "pass is 5\r\n",
                                 "获取分机号失败\r\n",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.password, 77); }},
                      SReadFault{"SceneWithoutIsGoesOn",
                                 "get 12",
                                 "scene level 3\r\n",
                                 "Pattern not match.",
                                 true,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // Unlike the next case, this answer lacks even the letters
                                     // "is", so a failure is logged and GET:0 posted. The record
                                     // comes out the same in both.
                                     EXPECT_EQ(s.sceneLevel, 77);
                                     ExpectUnread(s, &SBsSettings::sceneLevel);
                                 }},
                      // "This" holds "is" but not "is ": neither a failure nor a value.
                      SReadFault{"SceneOnlyThisStoresNothing",
                                 "get 12",
                                 "This\r\n",
                                 nullptr,
                                 false,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     EXPECT_EQ(s.sceneLevel, 77);
                                     ExpectUnread(s, &SBsSettings::sceneLevel);
                                 }},
                      SReadFault{"SuppressMissingStillReadsEnable",
                                 "get 27",
                                 "noise is enable\r\n",
                                 "Background suppress Pattern not match.",
                                 true,
                                 {"背景声抑制打开.\r\n"},
                                 false,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.bgSuppressOn, 1); }},
                      SReadFault{"SuppressBothWordsEndsOff",
                                 "get 27",
                                 "suppress enable disable\r\n",
                                 nullptr,
                                 false,
                                 {"背景声抑制打开.\r\n", "背景声抑制关闭.\r\n"},
                                 false,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.bgSuppressOn, 0); }},
                      SReadFault{"SuppressNeitherWordKeepsValue",
                                 "get 27",
                                 "suppress unknown\r\n",
                                 nullptr,
                                 false,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // The answer names suppression, so it passes as an answer,
                                     // but neither state word is there. The member keeps its old
                                     // number instead of being taken as off.
                                     EXPECT_EQ(s.bgSuppressOn, 77);
                                     ExpectUnread(s, &SBsSettings::bgSuppressOn);
                                 }},
                      SReadFault{"SuppressLevelWithoutIsGoesOn",
                                 "get 23",
                                 "level 4\r\n",
                                 "Background suppress Pattern not match.",
                                 true,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // The old number stays in the record and only the mark tells
                                     // it from a fresh one, so readers of the record have to look
                                     // at the mark.
                                     EXPECT_EQ(s.bgSuppressLevel, 77);
                                     ExpectUnread(s, &SBsSettings::bgSuppressLevel);
                                 }},
                      SReadFault{"BrandWithoutIsEnds",
                                 "get 18",
                                 "brand 3\r\n",
                                 "Tally Type Pattern not match.",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.switcherBrand, 77); }},
                      SReadFault{"TallyNotANumberIsLeftUnread",
                                 "get 14",
                                 "tally type is abc\r\n",
                                 nullptr,
                                 false,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // The key words are complete here and only the number is
                                     // missing. It is treated like a missing key: no failure, no
                                     // report, nothing stored.
                                     EXPECT_EQ(s.tallyType, 77);
                                     ExpectUnread(s, &SBsSettings::tallyType);
                                 }},
                      SReadFault{"GpioWithoutIsEnds",
                                 "get 15",
                                 "gpio 1\r\n",
                                 "Gpio Type Pattern not match.",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.gpioType, 77); }},
                      SReadFault{"ReturnVolumeWithoutIsEnds",
                                 "get 31",
                                 "volume 50\r\n",
                                 "Return Volume Pattern not match.",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.returnVolume, 77); }},
                      SReadFault{"EchoWithoutEnableIsOff",
                                 "get 32",
                                 "echo cancel is on\r\n",
                                 nullptr,
                                 false,
                                 {"回声消除功能关闭.\r\n"},
                                 false,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.echoCancel, 0); }},
                      SReadFault{"PowerWithoutIsStillSucceeds",
                                 "get 110",
                                 "power level 2\r\n",
                                 nullptr,
                                 false,
                                 {},
                                 false,
                                 [](const SBsSettings& s) {
                                     // Two checks meet in this step. "power" is present, so the
                                     // read-back succeeds, but the key before the number is not,
                                     // so no level is stored; the next case lacks "power" and
                                     // ends.
                                     EXPECT_EQ(s.powerLevel, 77);
                                     ExpectUnread(s, &SBsSettings::powerLevel);
                                     // Exactly one: the other eleven settings were answered
                                     // properly, and this family and version offer all twelve. A
                                     // successful read-back can therefore still leave a setting
                                     // unread.
                                     EXPECT_EQ(UnreadSettings(s, 2, 2334).size(), 1u);
                                 }},
                      SReadFault{"PowerMissingEnds",
                                 "get 110",
                                 "level is 2\r\n",
                                 "Power Level Pattern not match.",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) { EXPECT_EQ(s.powerLevel, 77); }},
                      SReadFault{"SilentPasswordEnds",
                                 "get 1",
                                 nullptr,
                                 "SerialRead failed.",
                                 true,
                                 {},
                                 true,
                                 [](const SBsSettings& s) {
                                     EXPECT_EQ(s.channel,
                                               33); // earlier steps keep their new values
                                     EXPECT_EQ(s.password, 77);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that the read-back refuses before its first step when its link has seen no banner, and
// that it still posts the start and end notes around the refusal.
TEST_F(StationTest, ReadBackWithoutBannerAsksNothing)
{
    Connect({});
    // A link that has seen no banner: as if "Enter system mode" came without
    // one. Its channel is closed; a read-back that asked would fail there.
    CStationLink unbannered(&m_sink);
    // This link reports to the same sink as the fixture's own, which is why Notes() and Log()
    // below show what it did.
    SBsSettings settings = Untouched();
    EXPECT_EQ(GetAllSettings(unbannered, settings), -1);
    // No step was begun, so the position is 0 of 0, and cause 3 sets this apart from no answer (1)
    // and an unfitting answer (2).
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"STARTED:0", "FAILED:0:0/0:3", "GET:0", "ENDED:0"}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Log(), (std::vector<SLogEntry>{{2, "读取失败：未登录基站（请先给基站上电）"}}));
    // The refusal leaves the values in the record as they were.
    EXPECT_EQ(settings.channel, 77);
}

TEST_F(StationTest, ReadBackOfAReplySplitAcrossTwoTakesReadsNothingFromEitherHalf)
{
    // The answer to "get 4" comes in two halves with a pause longer than the
    // link's inter-byte gap: the take ends after "channel", which passes the
    // presence test but holds no number. Nothing is read from it (never a 0
    // that the station did not say), and the second half is dropped before
    // "get 1" goes, so that it cannot answer the password's line.
    sim::SimOptions options;
    // The password is kept silent too. The read-back then ends at step 2, and a leftover half
    // taken for the password's answer would show up as a different outcome.
    options.silentParams = {4, 1}; // the test answers in the station's place
    Connect(options);

    SBsSettings settings = Untouched();
    // GetAllSettings() blocks until the dialogue is over, so it runs on its own thread while this
    // one plays the station.
    std::thread worker([&] { GetAllSettings(m_link, settings); });
    // The limit keeps a read-back that never asks from hanging the test; the comparisons below
    // then report the failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Commands().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Sent only once the command has been seen, so that this half arrives as an answer to it and
    // not as something left over from before.
    m_station->SendRaw("channel");
    std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
    m_station->SendRaw(" is 33\r\n");
    // The worker writes the record and the notes, so it has to be finished before either is
    // examined.
    worker.join();

    // The second command shows that the half answer did not end the read-back: "channel" alone
    // passes as an answer.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"get 4\n", "get 1\n"}));
    // Step 1 leaves nothing but its progress note, neither a report nor GET:0. The single GET:0
    // belongs to the silent password in step 2.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"STARTED:0", "PROGRESS:0:1/12", "PROGRESS:0:2/12",
                                                 "FAILED:0:2/12:1", "GET:0", "ENDED:0"}));
    // The dropped half is logged between the two commands, which shows that it was cleared before
    // the second one went out.
    EXPECT_EQ(Log(),
              (std::vector<SLogEntry>{{1, "get 4\n"},
                                      {0, "Dropped, not an answer to the next line:  is 33\r\n"},
                                      {1, "get 1\n"},
                                      {0, "SerialRead failed."},
                                      {2, "读取失败：第 2/12 步（通信密码），基站无应答"}}));
    // A 33 here would mean that the halves were joined, a 0 that the first half was read as a
    // number.
    EXPECT_EQ(settings.channel, 77);
    ExpectUnread(settings, &SBsSettings::channel);
    EXPECT_EQ(settings.password, 77);
}

} // namespace
} // namespace qlx::test
