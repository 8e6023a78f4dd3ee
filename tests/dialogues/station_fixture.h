// A simulated station on a real pseudo-terminal (or an in-process line), a
// station link of the test's own, a real log file in a temporary folder and a
// sink that records every notification: the world a dialogue runs in, with
// ways to look at what it did.
#pragma once

#include "link/timings.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"
#include "sim/sim_station.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace qlx::test
{

// Short link timings: the same dialogue, a few times faster.
SLinkTimings FastTimings();

// Keeps every notification; each is also rendered as a short text such as
// "LOG:频道是----12\r\n", "GET:1", "SHOW", "RELOAD", "STARTED:0",
// "PROGRESS:0:3/12", "ENDED:0", "IMP:文件错误，重新选择\r\n".
class RecordingSink : public INotifySink
{
public:
    void Post(SNotification note) override;
    std::vector<SNotification> Notes() const;
    std::vector<std::string> Rendered(std::size_t from = 0) const;
    std::size_t Count() const;
    // Waits up to `timeoutMs` until `done` holds for the notes so far.
    bool WaitFor(const std::function<bool(const std::vector<SNotification>&)>& done,
                 int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SNotification> m_notes;
};

std::string Render(const SNotification& note);

// One line of the log file.
struct SLogEntry {
    int level = -1;
    std::string message; // as logged, without the line end the log adds
    // The words of the entry: a message's own line ends at its end are kept
    // in the file on Windows and dropped on Linux (one line per entry), so
    // they take no part in the comparison.
    bool operator==(const SLogEntry& other) const;
};
std::ostream& operator<<(std::ostream& out, const SLogEntry& entry);

// Reads every line of the log file at `path`. A message that holds line feeds
// spans several lines of the file; it is read back whole.
std::vector<SLogEntry> ReadLog(const std::string& path);

class StationTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // Starts the station, opens the port on m_link and waits until the
    // station has logged in. Fails the test when it does not within a few
    // seconds.
    void Connect(sim::SimOptions options, const SLinkTimings& timings = FastTimings());

    // Command lines the station received since Connect returned.
    std::vector<std::string> Commands() const;
    // Notifications since Connect returned, rendered.
    std::vector<std::string> Notes() const;
    // Log lines written since Connect returned.
    std::vector<SLogEntry> Log() const;
    // `record` as a page holds it after reading the station connected now:
    // its values belong to the link's current connection, the only one a
    // write-down sends them to.
    SBsSettings OfThisConnection(SBsSettings record) const;

    std::unique_ptr<sim::SimStation> m_station;
    RecordingSink m_sink;
    // After the sink, so that it goes first: its receive thread has ended
    // before the sink is gone.
    CStationLink m_link{&m_sink};
    std::string m_logFolder;
    std::size_t m_linesAtConnect = 0;
    std::size_t m_notesAtConnect = 0;
};

// A station family and firmware version, with the gates it should open:
// the rows of the read-back's and the write-down's family tables.
struct SFamilyCase {
    int family;
    const char* version;
    bool switcher, returnVolume, echo;
};
inline void PrintTo(const SFamilyCase& c, std::ostream* out)
{
    *out << "family " << c.family << " version " << c.version;
}

} // namespace qlx::test
