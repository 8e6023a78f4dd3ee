// Notifications: texts cut at character boundaries, delivered as copies, and
// a removed sink never called again.
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "protocol/notify.h"
#include "protocol/station_link.h"
#include "recording_sink.h"

namespace qlx
{
namespace
{

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct SCutCase {
    std::string text;
    // Counted in bytes, not characters; each Chinese character in the cases takes three bytes in
    // UTF-8.
    int maxBytes;
    std::string expected;
};

void PrintTo(const SCutCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.text) << " cut to " << c.maxBytes << " bytes";
}

class CutAtCharBoundaryTest : public ::testing::TestWithParam<SCutCase>
{
};

TEST_P(CutAtCharBoundaryTest, NeverSplitsACharacter)
{
    const SCutCase& c = GetParam();
    EXPECT_EQ(CutAtCharBoundary(c.text, c.maxBytes), c.expected);
}

// A limit inside a character moves back to that character's start: "连接" is six bytes, so a limit
// of 5 falls back to 3 and a limit of 2 to 0, which leaves an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutAtCharBoundaryTest,
    ::testing::Values(SCutCase{"abc", 5, "abc"}, SCutCase{"abcdef", 3, "abc"},
                      SCutCase{"连接", 6, "连接"}, // fits exactly
                      SCutCase{"连接", 5, "连"},   // inside the second character
                      SCutCase{"连接", 3, "连"},   // right after the first
                      SCutCase{"连接", 2, ""},     // inside the first
                      SCutCase{"a连", 3, "a"},
                      SCutCase{"\xF0\x9F\x98\x80x", 3, ""}, // four-byte character
                      SCutCase{"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"}, SCutCase{"abc", 0, ""},
                      // Not UTF-8: no lead byte within reach, cut where it stands.
                      SCutCase{"\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80"}));

TEST(NotifySenders, SettingsTextIsCutTo1023BytesAtACharacter)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    NotifyLog(link, "a" + Repeat("连", 400)); // 1201 bytes; byte 1023 falls inside a character
    auto notes = sink.Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, WM_CFG_APPENDLOG);
    // 1 + 340 * 3 = 1021 bytes fit; one more character would end at 1024, past the limit of 1023.
    EXPECT_EQ(notes[0].text, "a" + Repeat("连", 340));
    EXPECT_EQ(notes[0].text.size(), 1021u);
}

TEST(NotifySenders, ImportTextIsCutTo127BytesAtACharacter)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    NotifyImportLog(link, "ab" + Repeat("连", 50));
    NotifyImportLog(link, Repeat("x", 200));
    auto notes = sink.Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, WM_IMP_APPENDLOG);
    // 2 + 41 * 3 = 125 bytes; the next character would end at 128. The second text has one-byte
    // characters and so fills all 127.
    EXPECT_EQ(notes[0].text, "ab" + Repeat("连", 41));
    EXPECT_EQ(notes[1].text, Repeat("x", 127));
}

TEST(NotifySenders, TextEndsAtItsFirstZeroByteAsWhenFormattedWithPercentS)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    // The explicit length keeps the zero byte and "cd" in the string; without it the string would
    // already end at "ab".
    NotifyLog(link, std::string("ab\0cd", 5));
    ASSERT_EQ(sink.Notes().size(), 1u);
    EXPECT_EQ(sink.Notes()[0].text, "ab");
}

TEST(NotifySenders, CodesAndFlags)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    NotifyGetResult(link, 1);
    NotifyGetResult(link, 0);
    NotifySetResult(link, 1);
    NotifySetResult(link, 0);
    NotifyShowSettings(link);
    NotifyConnected(link);
    NotifyReloadTally(link);
    auto n = sink.Notes();
    ASSERT_EQ(n.size(), 7u);
    // Written as numbers, so that a changed value of a message constant fails here instead of
    // being followed silently.
    const int codes[] = {1148, 1148, 1149, 1149, 1150, 1151, 1152};
    const int flags[] = {1, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < n.size(); ++i) {
        EXPECT_EQ(n[i].code, codes[i]) << i;
        EXPECT_EQ(n[i].flag, flags[i]) << i;
        EXPECT_TRUE(n[i].text.empty()) << i;
    }
}

// Order is promised per thread only; how the two threads' texts interleave is left open.
TEST(NotifySenders, TextsPostedCloseTogetherFromTwoThreadsArriveIntactAndInOrder)
{
    test::CRecordingSink sink;
    CStationLink link(&sink);
    constexpr int kEach = 300;
    auto poster = [&link](char tag) {
        std::string text(200, tag);
        for (int i = 0; i < kEach; ++i) {
            // The counter runs from 1000 to 1299, always four digits, so the text stays 200 bytes
            // long and its last byte still names the thread.
            text.replace(0, 4, std::to_string(1000 + i));
            NotifyLog(link, text); // the sender reuses its buffer at once
        }
    };
    std::thread a(poster, 'a'), b(poster, 'b');
    a.join();
    b.join();

    // The number expected next from each thread, 'a' first and 'b' second.
    int next[2] = {0, 0};
    auto notes = sink.Notes();
    ASSERT_EQ(notes.size(), 2u * kEach);
    for (const SNotification& n : notes) {
        // Asserted before the last byte is read, as a shorter text has no byte 199.
        ASSERT_EQ(n.text.size(), 200u);
        char tag = n.text[199];
        ASSERT_TRUE(tag == 'a' || tag == 'b');
        int& expected = next[tag - 'a'];
        // The third text of thread a must be "1002" followed by 196 times 'a'; a byte from another
        // text would show here.
        EXPECT_EQ(n.text, std::to_string(1000 + expected) + std::string(196, tag));
        ++expected;
    }
}

// Fails the test if it is called after the test has removed it.
class CGuardedSink : public INotifySink
{
public:
    void Post(SNotification) override
    {
        if (removed)
            ++callsAfterRemoval;
        ++calls;
    }
    // Atomic, since the test's thread and the posting thread use these fields at the same time.
    std::atomic<bool> removed{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterRemoval{0};
};

TEST(NotifySink, NoCallReachesARemovedSink)
{
    CGuardedSink sink;
    CStationLink link(&sink);
    std::atomic<bool> done{false};
    std::thread poster([&] {
        while (!done)
            NotifyLog(link, "tick");
    });
    // Waits until posts are surely flowing, so the removal happens in the middle of them.
    while (sink.calls < 100)
        std::this_thread::yield();
    // SetSink must not return while a Post on the old sink is still running. The flag is therefore
    // set only after it: set earlier, it would count calls that are still allowed.
    link.SetSink(nullptr);
    sink.removed = true;
    // Posts keep coming for a while: all of them must be dropped.
    int before = sink.calls;
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    // Must come before join, because the posting loop ends only on this flag.
    done = true;
    poster.join();
    EXPECT_EQ(sink.callsAfterRemoval, 0);
    EXPECT_EQ(sink.calls, before);
}

TEST(NotifySink, PostingWithoutASinkDropsTheNotification)
{
    test::CRecordingSink sink;
    CStationLink link;
    NotifyLog(link, "nobody listens");
    // The sink arrives after the post and must stay empty: notifications are not kept for a later
    // sink.
    link.SetSink(&sink);
    EXPECT_TRUE(sink.Notes().empty());
}

} // namespace
} // namespace qlx
