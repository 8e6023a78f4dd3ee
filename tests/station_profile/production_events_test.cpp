// Production events on the wire: what the worker writes, the window reads
// back whole; whatever else a worker prints never breaks the reader.
#include "station_profile/production_events.h"

#include "protocol/dialogue.h"
#include "protocol/settings.h"

#include <gtest/gtest.h>

namespace qlx::profile
{
namespace
{

// Gives each event the same time and a station other than 0, so that losing either on the wire
// shows. Written adds the fields of each cause and sets the station to 0 where none is concerned.
SEvent Event(EEvent kind)
{
    SEvent event;
    event.kind = kind;
    event.time = "10:00:09";
    event.station = 3;
    return event;
}

// Every event a worker writes, with the data of each cause.
std::vector<SEvent> Written()
{
    std::vector<SEvent> events;
    SEvent step = Event(EEvent::kStep);
    step.dialogue = EPhase::kWrite;
    step.step = 3;
    step.steps = 12;
    step.setting = "sceneLevel";
    events.push_back(step);

    SEvent read = Event(EEvent::kRead);
    SBsSettings settings;
    // Every setting gets its largest value and a read mark, so the round trip covers the whole
    // table at the upper end of its ranges.
    for (const SSettingInfo& setting : SettingTable()) {
        settings.*setting.field = setting.maxValue;
        SetReadMark(&settings, setting.field, EReadMark::kRead);
    }
    // Only the mark changes; the value stays at its maximum, which is why the test compares values
    // only where the mark says read.
    SetReadMark(&settings, &SBsSettings::powerLevel, EReadMark::kUnread); // left out, stays unread
    read.settings = settings;
    read.family = "QLX-BS";
    read.version = 2334;
    events.push_back(read);

    SEvent failed = Event(EEvent::kResult);
    failed.channel = 7;
    failed.cause = ECause::kNoAnswer;
    failed.dialogue = EPhase::kWrite;
    failed.step = 3;
    failed.steps = 12;
    failed.setting = "sceneLevel";
    failed.partlyWritten = true;
    failed.changes = {{"channel", 12, 7}};
    events.push_back(failed);

    SEvent verify = Event(EEvent::kResult);
    verify.cause = ECause::kVerify;
    // The second difference ends in an absent value, which must come back absent and not as 0.
    verify.differences = {{"channel", 5, 12}, {"powerLevel", 2, std::nullopt}};
    events.push_back(verify);

    SEvent unread = Event(EEvent::kResult);
    unread.cause = ECause::kUnread;
    unread.unread = {"sceneLevel", "powerLevel"};
    events.push_back(unread);

    SEvent range = Event(EEvent::kResult);
    range.cause = ECause::kOutOfRange;
    // The largest signed 32-bit number, which must pass through the text without loss.
    range.outOfRange = {{"powerLevel", 2147483647}};
    events.push_back(range);

    SEvent plan = Event(EEvent::kResult);
    plan.cause = ECause::kPlan;
    // The offending value travels as text, since it is no number.
    plan.problem = {EProblem::kNotWholeNumber, 0, "password", "abc"};
    events.push_back(plan);

    SEvent port = Event(EEvent::kError);
    // Replaces the 3 set by Event: the failure is the port's and belongs to no station.
    port.station = 0;
    port.cause = ECause::kPort;
    port.port = "/dev/ttyUSB9";
    port.failure = EPortFailure::kPermission;
    port.system = "Permission denied";
    events.push_back(port);

    SEvent noLogin = Event(EEvent::kError);
    noLogin.station = 0;
    noLogin.cause = ECause::kNoLogin;
    noLogin.bannerSeen = true;
    noLogin.waitSeconds = 60;
    events.push_back(noLogin);

    SEvent end = Event(EEvent::kEnd);
    end.station = 0;
    end.reason = EEndReason::kPlanUsedUp;
    end.served = 4;
    end.failed = 1;
    events.push_back(end);
    return events;
}

TEST(ProductionEvents, WhatTheWorkerWritesIsReadBackWhole)
{
    for (const SEvent& sent : Written()) {
        const std::string line = EncodeEvent(sent);
        // Adds the encoded line to each failure below, which would not otherwise tell which event
        // it came from.
        SCOPED_TRACE(line);
        // One event is one line, so a raw line feed inside it would split it for a reader that
        // goes line by line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // Searching backwards from position 0 can match only at the start, so 0 means the line
        // begins with the event's name followed by its time.
        EXPECT_EQ(
            line.rfind(std::string("{\"event\":\"") + EventName(sent.kind) + "\",\"time\":", 0),
            0u);
        const SEvent got = DecodeEvent(line);
        // The fields down to `failed` are compared for every kind, so those an event does not use
        // must come back at their defaults.
        EXPECT_EQ(got.kind, sent.kind);
        EXPECT_EQ(got.time, sent.time);
        EXPECT_EQ(got.station, sent.station);
        EXPECT_EQ(got.cause, sent.cause);
        EXPECT_EQ(got.dialogue, sent.dialogue);
        EXPECT_EQ(got.step, sent.step);
        EXPECT_EQ(got.steps, sent.steps);
        EXPECT_EQ(got.setting, sent.setting);
        EXPECT_EQ(got.channel, sent.channel);
        EXPECT_EQ(got.partlyWritten, sent.partlyWritten);
        // The sizes are asserted, not just expected, because the loop indexes the decoded list by
        // the sent one's size.
        ASSERT_EQ(got.changes.size(), sent.changes.size());
        for (size_t k = 0; k < sent.changes.size(); ++k)
            EXPECT_EQ(got.changes[k].after, sent.changes[k].after);
        ASSERT_EQ(got.differences.size(), sent.differences.size());
        for (size_t k = 0; k < sent.differences.size(); ++k) {
            EXPECT_EQ(got.differences[k].setting, sent.differences[k].setting);
            EXPECT_EQ(got.differences[k].read, sent.differences[k].read);
        }
        EXPECT_EQ(got.unread, sent.unread);
        ASSERT_EQ(got.outOfRange.size(), sent.outOfRange.size());
        for (size_t k = 0; k < sent.outOfRange.size(); ++k)
            EXPECT_EQ(got.outOfRange[k].value, sent.outOfRange[k].value);
        EXPECT_EQ(got.problem.code, sent.problem.code);
        EXPECT_EQ(got.problem.field, sent.problem.field);
        EXPECT_EQ(got.problem.value, sent.problem.value);
        EXPECT_EQ(got.port, sent.port);
        EXPECT_EQ(got.failure, sent.failure);
        EXPECT_EQ(got.system, sent.system);
        EXPECT_EQ(got.bannerSeen, sent.bannerSeen);
        EXPECT_EQ(got.waitSeconds, sent.waitSeconds);
        EXPECT_EQ(got.reason, sent.reason);
        EXPECT_EQ(got.served, sent.served);
        EXPECT_EQ(got.failed, sent.failed);
        EXPECT_EQ(got.settings.has_value(), sent.settings.has_value());
        if (sent.settings) {
            // Of the events in Written, only the kRead one carries settings, and with them a
            // family and a version.
            EXPECT_EQ(got.family, sent.family);
            EXPECT_EQ(got.version, sent.version);
            for (const SSettingInfo& setting : SettingTable()) {
                // Marks are compared for every setting, unread ones included, so a setting left
                // out of the line must not come back as read.
                EXPECT_EQ(ReadMarkOf(*got.settings, setting.field),
                          ReadMarkOf(*sent.settings, setting.field))
                    << setting.name;
                if (ReadMarkOf(*sent.settings, setting.field) == EReadMark::kRead) {
                    EXPECT_EQ((*got.settings).*setting.field, (*sent.settings).*setting.field);
                }
            }
        }
    }
}

TEST(ProductionEvents, TheCoreCausesKeepTheirNames)
{
    // Each step cause goes to an event cause, to its name and back again; two causes sharing a
    // name or a mapping would fail here.
    for (int cause : {kCauseNoAnswer, kCauseUnexpectedAnswer, kCauseNotLoggedIn, kCausePortLost,
                      kCauseStopped, kCauseRestarted})
        EXPECT_EQ(StepCauseOf(CauseFromName(CauseName(CauseOfStep(cause)))), cause);
    // Not part of the loop above: a step without a cause is reported as a failed read.
    EXPECT_EQ(CauseOfStep(kCauseNone), ECause::kReadFailed);
    // The literal pins the name itself, since the round trip would still pass if writer and reader
    // both changed it.
    EXPECT_STREQ(CauseName(ECause::kNoAnswer), "no-answer");
    EXPECT_EQ(CauseFromName("from-a-newer-worker"), ECause::kUnknown);
}

TEST(ProductionEvents, ReadingIsTolerant)
{
    // The two raw strings join into one line. Its "extra" member is unknown to the reader and must
    // not disturb the rest.
    const SEvent written = DecodeEvent(
        R"({"event":"written","time":"10:00:05","station":2,"settings":{"channel":5},)"
        R"("changes":[{"setting":"channel","before":12,"after":5},{"setting":"sceneLevel","before":1,"after":3}],"extra":[1,2]})");
    EXPECT_EQ(written.kind, EEvent::kWritten);
    EXPECT_EQ(written.station, 2);
    // Asserted because changes[1] is read next.
    ASSERT_EQ(written.changes.size(), 2u);
    EXPECT_EQ(written.changes[1].setting, "sceneLevel");
    ASSERT_TRUE(written.settings);
    EXPECT_EQ(written.settings->channel, 5);

    // A known event name keeps its kind even when other fields are null or of the wrong type, and
    // a new name gives kUnknown. Anything but an object with a text as its event is kNotJson, even
    // valid JSON such as an array.
    struct SCase {
        std::string line;
        EEvent kind;
    } cases[] = {
        {R"({"event":"result","ok":true,"channel":null,"cause":null})", EEvent::kResult},
        {R"({"event":"hello-from-the-future","x":1})", EEvent::kUnknown},
        {R"({"event":"step","step":"three","steps":[]})", EEvent::kStep},
        {"Segmentation fault", EEvent::kNotJson},
        {R"({"event":"open")", EEvent::kNotJson},
        {R"(["event","open"])", EEvent::kNotJson},
        {R"({"event":5})", EEvent::kNotJson},
        {std::string("{\"event\":\"open\",\"port\":\"\xff\xfe\"}"), EEvent::kNotJson},
        {"", EEvent::kNotJson},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DecodeEvent(c.line).kind, c.kind) << c.line;
    // A value of the wrong type leaves the field at 0 and does not reject the line.
    EXPECT_EQ(DecodeEvent(R"({"event":"step","step":"three"})").step, 0);
    // The cause's own text is kept, so a name this reader does not know can still be shown.
    EXPECT_EQ(DecodeEvent(R"({"event":"result","cause":"newer"})").causeName, "newer");
    // A system's text that is not UTF-8 still makes a line that reads back.
    SEvent lost;
    lost.kind = EEvent::kPortLost;
    // The same byte 0xff in a raw line gives kNotJson above, so the encoder must not pass it
    // through unchanged. Only the kind is checked, not what becomes of the text.
    lost.system = "bad \xff byte";
    EXPECT_EQ(DecodeEvent(EncodeEvent(lost)).kind, EEvent::kPortLost);
}

} // namespace
} // namespace qlx::profile
