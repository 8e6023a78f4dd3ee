// A plug pulled, or a station that restarts, after every number of lines of
// every dialogue: the dialogue ends without hanging, reports the failure as a
// failure, leaves no thread or descriptor behind, and the log shows the line
// it stopped at.
#include "station_fixture.h"

#include "diag/log.h"
#include "link/serial.h"
#include "protocol/dialogue.h"
#include "protocol/script_import.h"
#include "protocol/settings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

namespace qlx::test
{
namespace
{

enum class EDialogueKind { kReadBack, kWriteDown, kImport };
enum class EFault { kHangUp, kRestart };

struct SPlugCase {
    EDialogueKind dialogue;
    EFault fault;
    int after; // lines the station answers before the fault
};

const char* DialogueName(EDialogueKind kind)
{
    switch (kind) {
    case EDialogueKind::kReadBack:
        return "read-back";
    case EDialogueKind::kWriteDown:
        return "write-down";
    case EDialogueKind::kImport:
        break;
    }
    return "import";
}

void PrintTo(const SPlugCase& c, std::ostream* out)
{
    *out << DialogueName(c.dialogue) << (c.fault == EFault::kHangUp ? ", hang-up" : ", restart")
         << " after " << c.after << " lines";
}

// QLX-BS 2334 offers every setting: twelve lines each way.
constexpr int kSettingLines = 12;
const std::string kScript = "write get 4\nread channel is\nwrite get 1\nread password is\n"
                            "write set 12 3\nread is 3\nwrite get 110\nread power level\n";
constexpr int kScriptLines = 4;

int LinesOf(EDialogueKind kind)
{
    return kind == EDialogueKind::kImport ? kScriptLines : kSettingLines;
}

// Threads and descriptors are counted in /proc/self on Linux. Under Wine that
// folder shows the Wine process's own descriptors, which Wine opens and closes
// as it likes, so the counts there would say nothing about the tool.
#ifdef _WIN32
constexpr bool kCountsProcessEntries = false;
#else
constexpr bool kCountsProcessEntries = true;
#endif

std::size_t CountEntries(const char* folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// A thread that was just joined, or a detached worker that is ending, may
// still be listed in /proc/self/task for a moment while the kernel finishes
// it. The baseline is a count that two reads 10 ms apart agree on; the count
// after a case may take up to waitMs to come down to it.
std::size_t SteadyThreadCount()
{
    std::size_t last = CountEntries("/proc/self/task");
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::size_t now = CountEntries("/proc/self/task");
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

std::size_t ThreadCountOnceSettledAt(std::size_t target, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::size_t count = CountEntries("/proc/self/task");
    while (count != target && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = CountEntries("/proc/self/task");
    }
    return count;
}

class PulledPlugTest : public StationTest, public ::testing::WithParamInterface<SPlugCase>
{
protected:
    int Run(EDialogueKind kind)
    {
        switch (kind) {
        case EDialogueKind::kReadBack: {
            SBsSettings settings;
            return GetAllSettings(m_link, settings);
        }
        case EDialogueKind::kWriteDown: {
            SBsSettings settings;
            settings.channel = 33;
            settings.password = 777;
            settings.bgSuppressOn = 1;
            settings.bgSuppressLevel = 2;
            settings.returnVolume = 70;
            return SetAllSettings(m_link, OfThisConnection(settings));
        }
        case EDialogueKind::kImport:
            break;
        }
        const std::string path = m_logFolder + "/script.txt";
        std::ofstream(path, std::ios::binary) << kScript;
        return ImportScript(m_link, path.c_str());
    }
};

TEST_P(PulledPlugTest, EndsPlainlyAndLeavesNothingBehind)
{
    const SPlugCase& c = GetParam();
    // A sanitizer's runtime starts a thread of its own with the first thread
    // the process makes; let that happen before counting.
    std::thread([] {}).join();
    const std::size_t threadsBefore = kCountsProcessEntries ? SteadyThreadCount() : 0;
    const std::size_t descriptorsBefore = kCountsProcessEntries ? CountEntries("/proc/self/fd") : 0;

    sim::SimOptions options;
    (c.fault == EFault::kHangUp ? options.hangUpAfterCommands : options.restartAfterCommands) =
        c.after;
    Connect(options);
    const int result = Run(c.dialogue);
    const std::vector<std::string> notes = Notes();
    const auto has = [&](const std::string& note) {
        return std::find(notes.begin(), notes.end(), note) != notes.end();
    };
    const int lines = LinesOf(c.dialogue);
    // A station that restarts after its last answer may do so after the
    // dialogue has ended (a clean success) or while its last line is on the
    // way (a failure): both are right, and which one comes is up to the clock.
    const bool eitherWay = c.fault == EFault::kRestart && c.after == lines - 1;
    const bool faultInside = c.after < lines;

    if (!eitherWay) {
        switch (c.dialogue) {
        case EDialogueKind::kReadBack:
            // An unanswered step is reported, and nothing after it is taken as an answer.
            EXPECT_EQ(has("GET:0"), faultInside);
            EXPECT_EQ(has("GET:1"), !faultInside);
            EXPECT_EQ(result, faultInside ? -1 : 0);
            break;
        case EDialogueKind::kWriteDown:
            // A station that lost the line or restarted has not taken the settings.
            EXPECT_EQ(has("SET:0"), faultInside);
            EXPECT_EQ(has("SET:1"), !faultInside);
            EXPECT_EQ(result, faultInside ? -1 : 0);
            break;
        case EDialogueKind::kImport: {
            int passed = 0;
            for (const std::string& note : notes)
                passed += note.starts_with("IMP:配置成功") ? 1 : 0;
            EXPECT_EQ(passed < lines, faultInside) << ::testing::PrintToString(notes);
            // Hung up: the pairs before the fault pass, every later one fails.
            if (c.fault == EFault::kHangUp) {
                EXPECT_EQ(passed, std::min(c.after, lines)) << ::testing::PrintToString(notes);
            }
            EXPECT_EQ(result, 0);
            break;
        }
        }
    }

    if (c.fault == EFault::kHangUp && faultInside) {
        // The receive thread notices the hang-up on its own time, which may
        // come after the dialogue has already failed on what it took.
        EXPECT_TRUE(m_sink.WaitFor(
            [](const std::vector<SNotification>& all) {
                return std::any_of(all.begin(), all.end(), [](const SNotification& note) {
                    return note.code == WM_LINK_LOST;
                });
            },
            10000));
    }
    const std::vector<SLogEntry> log = Log();
    const auto logged = [&](int level, const char* start) {
        return std::any_of(log.begin(), log.end(), [&](const SLogEntry& entry) {
            return entry.level == level && entry.message.starts_with(start);
        });
    };
    if (faultInside && !eitherWay && c.dialogue != EDialogueKind::kImport) {
        // The log names the line where the dialogue stopped: the last command
        // it shows is followed by why (a failure text, or the restart). The
        // write-down's scene-level step alone ends without a text of its own.
        std::size_t lastCommand = 0;
        int commands = 0;
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].level == kLogInfo &&
                (log[i].message.starts_with("get ") || log[i].message.starts_with("set "))) {
                lastCommand = i;
                ++commands;
            }
        }
        const bool silentStep = !log.empty() && log[lastCommand].message.starts_with("set 12 ");
        EXPECT_TRUE(silentStep ||
                    std::any_of(log.begin() + static_cast<std::ptrdiff_t>(lastCommand), log.end(),
                                [](const SLogEntry& entry) {
                                    return entry.level == kLogDebug ||
                                           entry.message.starts_with("The station restarted");
                                }))
            << ::testing::PrintToString(log);
        // Hung up: the line it did not answer is the last one sent. Restarted:
        // that line or, after a step that goes on, the next.
        if (c.fault == EFault::kHangUp) {
            EXPECT_EQ(commands, c.after + 1);
        } else {
            EXPECT_GE(commands, c.after + 1);
        }
    }
    if (c.fault == EFault::kHangUp && faultInside) {
        EXPECT_TRUE(logged(kLogWarning, "Serial port lost")) << ::testing::PrintToString(log);
    }
    // A restart is named as such, never as a station that did not answer.
    if (c.fault == EFault::kRestart && faultInside && !eitherWay &&
        c.dialogue != EDialogueKind::kImport) {
        const std::vector<SNotification> all = m_sink.Notes();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const SNotification& note) {
            return note.code == WM_DLG_FAILED && note.cause == kCauseRestarted;
        })) << ::testing::PrintToString(notes);
    }

    SerialClose(m_link.Channel());
    m_station->Stop();
    m_station.reset();
    LogClose();
    if (kCountsProcessEntries) {
        EXPECT_EQ(ThreadCountOnceSettledAt(threadsBefore, 5000), threadsBefore);
        EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
    }
}

std::vector<SPlugCase> AllCases()
{
    std::vector<SPlugCase> cases;
    for (EDialogueKind kind :
         {EDialogueKind::kReadBack, EDialogueKind::kWriteDown, EDialogueKind::kImport})
        for (EFault fault : {EFault::kHangUp, EFault::kRestart})
            for (int after = 0; after <= LinesOf(kind); ++after)
                cases.push_back({kind, fault, after});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<SPlugCase>& info)
{
    const SPlugCase& c = info.param;
    const char* names[] = {"ReadBack", "WriteDown", "Import"};
    return std::string(names[static_cast<int>(c.dialogue)]) +
           (c.fault == EFault::kHangUp ? "HangUpAfter" : "RestartAfter") + std::to_string(c.after);
}

INSTANTIATE_TEST_SUITE_P(EveryLine, PulledPlugTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
} // namespace qlx::test
