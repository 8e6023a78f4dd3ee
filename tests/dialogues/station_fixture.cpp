#include "station_fixture.h"

#include "diag/log.h"
#include "link/serial.h"
#include "support/log_text.h"
#include "support/temp_folder.h"
#include "support/test_line.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

namespace qlx::test
{

namespace
{
constexpr int kConnectWaitMs = 10000;
constexpr int kPowerOnDelayMs = 10;
constexpr int kFastReplyDelayMs = 5;
// "MM/DD/YY HH:MM:SS [LEVELNAM]: " before every message.
constexpr std::size_t kPrefixSize = 30;
} // namespace

SLinkTimings FastTimings()
{
    SLinkTimings t;
    t.bytePauseMs = 2;
    t.byteWriteTimeoutMs = 100;
    t.readCycleMs = 300;
    t.interByteGapMs = 40;
    t.takeWaitMs = 400;
    return t;
}

void RecordingSink::Post(SNotification note)
{
    {
        std::lock_guard lock(m_mutex);
        m_notes.push_back(std::move(note));
    }
    m_changed.notify_all();
}

std::vector<SNotification> RecordingSink::Notes() const
{
    std::lock_guard lock(m_mutex);
    return m_notes;
}

std::size_t RecordingSink::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_notes.size();
}

std::vector<std::string> RecordingSink::Rendered(std::size_t from) const
{
    std::vector<std::string> out;
    std::lock_guard lock(m_mutex);
    for (std::size_t i = from; i < m_notes.size(); ++i)
        out.push_back(Render(m_notes[i]));
    return out;
}

bool RecordingSink::WaitFor(const std::function<bool(const std::vector<SNotification>&)>& done,
                            int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_notes); });
}

std::string Render(const SNotification& note)
{
    switch (note.code) {
    case WM_CFG_APPENDLOG:
        return "LOG:" + note.text;
    case WM_CFG_GETRESULT:
        return "GET:" + std::to_string(note.flag);
    case WM_CFG_SETRESULT:
        return "SET:" + std::to_string(note.flag);
    case WM_CFG_SHOWSETTINGS:
        return "SHOW";
    case WM_CFG_CONNECTED:
        return "CONNECTED";
    case WM_CFG_RELOADTALLY:
        return "RELOAD";
    case WM_IMP_APPENDLOG: {
        // The start line of a replay carries the time: shown without it.
        const std::string begin = " 开始导入 ";
        if (note.text.size() > 8 && note.text.compare(8, begin.size(), begin) == 0)
            return "IMP:BEGIN " + note.text.substr(8 + begin.size());
        // A summary stopped by a malformed line names that line to the pages.
        if (note.flag == kImportMalformedLine)
            return "IMP@" + std::to_string(note.step) + ":" + note.text;
        return "IMP:" + note.text;
    }
    case WM_IMP_ENABLE:
        return "IMPENABLE:" + std::to_string(note.flag);
    case WM_DLG_STARTED:
        return "STARTED:" + std::to_string(note.flag);
    case WM_DLG_PROGRESS:
        return "PROGRESS:" + std::to_string(note.flag) + ":" + std::to_string(note.step) + "/" +
               std::to_string(note.steps);
    case WM_DLG_ENDED:
        return "ENDED:" + std::to_string(note.flag);
    case WM_DLG_FAILED:
        return "FAILED:" + std::to_string(note.flag) + ":" + std::to_string(note.step) + "/" +
               std::to_string(note.steps) + ":" + std::to_string(note.cause);
    case WM_DLG_STEP_DONE:
        return "DONE:" + std::to_string(note.flag) + ":" + std::to_string(note.step) + "/" +
               std::to_string(note.steps);
    case WM_LINK_BANNER:
        return "BANNER:" + std::to_string(note.flag) + ":" + std::to_string(note.step);
    case WM_LINK_LOST:
        return "LOST:" + note.text;
    default:
        return "CODE" + std::to_string(note.code);
    }
}

std::ostream& operator<<(std::ostream& out, const SLogEntry& entry)
{
    return out << "{" << entry.level << ", \"" << entry.message << "\"}";
}

namespace
{

// The level of a log line that starts at `at` ("MM/DD/YY HH:MM:SS [LEVELNAM]: "),
// or -1 when no line starts there.
int LevelOfLineAt(const std::string& text, std::size_t at)
{
    static const char kShape[] = "00/00/00 00:00:00 [";
    static const char* kNames[] = {"DEBUG   ", "INFOR   ", "WARNING ", "ERROR   ", "FATALERR"};
    constexpr std::size_t kShapeSize = sizeof kShape - 1;
    if (text.size() < at + kPrefixSize)
        return -1;
    for (std::size_t i = 0; i < kShapeSize; ++i) {
        const char c = text[at + i];
        const bool ok = kShape[i] == '0' ? (c >= '0' && c <= '9') : c == kShape[i];
        if (!ok)
            return -1;
    }
    if (text.compare(at + kShapeSize + 8, 3, "]: ") != 0)
        return -1;
    for (int level = 0; level < 5; ++level)
        if (text.compare(at + kShapeSize, 8, kNames[level]) == 0)
            return level;
    return -1;
}

} // namespace

bool SLogEntry::operator==(const SLogEntry& other) const
{
    auto words = [](std::string_view message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.remove_suffix(1);
        return message;
    };
    return level == other.level && words(message) == words(other.message);
}

std::vector<SLogEntry> ReadLog(const std::string& path)
{
    const std::string text = ReadLogText(path);
    std::vector<SLogEntry> entries;
    // Each entry runs from its prefix to the next line that opens an entry; the
    // line feed the log adds after every message is not part of the message.
    std::size_t messageStart = std::string::npos;
    auto close = [&](std::size_t end) {
        if (messageStart == std::string::npos)
            return;
        std::string message = text.substr(messageStart, end - messageStart);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        entries.back().message = message;
    };
    for (std::size_t at = 0; at < text.size();) {
        const int level = LevelOfLineAt(text, at);
        if (level >= 0) {
            close(at);
            entries.push_back({level, ""});
            messageStart = at + kPrefixSize;
        }
        const std::size_t lineFeed = text.find('\n', at);
        if (lineFeed == std::string::npos)
            break;
        at = lineFeed + 1;
    }
    close(text.size());
    return entries;
}

void StationTest::Connect(sim::SimOptions options, const SLinkTimings& timings)
{
    m_logFolder = MakeTempFolder("qlxbs-dlg-");
    ASSERT_FALSE(m_logFolder.empty());
    LogSetFolder(m_logFolder);
    ASSERT_EQ(LogInit("dialogues"), 1);

    SerialSetTimings(m_link.Channel(), timings);

    // The dialogues start after the login; how long the station takes to boot
    // does not matter to them, unless a test gives a boot time of its own (a
    // restart that shows only after a take gave up).
    if (options.powerOnDelayMs == sim::SimOptions{}.powerOnDelayMs)
        options.powerOnDelayMs = kPowerOnDelayMs;
    // On the shortened link the station answers promptly too.
    if (timings.interByteGapMs < SLinkTimings{}.interByteGapMs)
        options.replyDelayMs = std::min(options.replyDelayMs, kFastReplyDelayMs);
    options.inProcess = TestLineInProcess();
    m_station = std::make_unique<sim::SimStation>(std::move(options));
    std::string error;
    ASSERT_TRUE(m_station->Start(&error)) << error;
    ASSERT_EQ(SerialOpen(m_link.Channel(), m_station->DevicePath().c_str()), 0);
    ASSERT_TRUE(m_sink.WaitFor(
        [](const std::vector<SNotification>& notes) {
            for (const SNotification& n : notes)
                if (n.code == WM_CFG_CONNECTED)
                    return true;
            return false;
        },
        kConnectWaitMs))
        << "the station did not log in";
    m_linesAtConnect = m_station->ReceivedLines().size();
    m_notesAtConnect = m_sink.Count();
}

void StationTest::TearDown()
{
    SerialClose(m_link.Channel());
    if (m_station)
        m_station->Stop();
    LogClose();
    LogSetFolder("");
    if (!m_logFolder.empty())
        std::filesystem::remove_all(m_logFolder);
}

std::vector<std::string> StationTest::Commands() const
{
    // A dialogue returns as soon as its last byte is on the line; the station
    // reads it on its own thread a moment later. Wait until the line has been
    // quiet for a few polls before looking at what the station received.
    constexpr auto kPoll = std::chrono::milliseconds(10);
    constexpr int kQuietPolls = 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::size_t seen = m_station->ReceivedBytes().size();
    for (int quiet = 0; quiet < kQuietPolls && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(kPoll);
        const std::size_t now = m_station->ReceivedBytes().size();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }

    std::vector<std::string> out;
    const std::vector<sim::SimLine> lines = m_station->ReceivedLines();
    for (std::size_t i = m_linesAtConnect; i < lines.size(); ++i)
        out.push_back(lines[i].text);
    return out;
}

std::vector<std::string> StationTest::Notes() const
{
    return m_sink.Rendered(m_notesAtConnect);
}

std::vector<SLogEntry> StationTest::Log() const
{
    return ReadLog(LogFilePath());
}

SBsSettings StationTest::OfThisConnection(SBsSettings record) const
{
    record.connection = m_link.State().connection;
    return record;
}

} // namespace qlx::test
