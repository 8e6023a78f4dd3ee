// Where the settings page's port, station and dialogues stand, whether the
// values the page shows belong to the station connected now, and the status
// line that says all of it with the last failure or outcome. The settings
// page model holds one and feeds it what the operator did and the core told;
// it decides nothing about the controls.
#pragma once

#include "pages/settings_controls.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qlx::pages
{

enum class EPortState {
    kClosed,    // no port open
    kWaiting,   // port open, waiting for the station to power on
    kLoggingIn, // banner seen, login not yet confirmed
    kConnected, // login confirmed
};

enum class EValuesFrom {
    kNone,    // nothing the page may write
    kStation, // read back from the station connected now
    kProfile, // a profile loaded after that read-back
};

// What the status line of a closed port adds when nothing went wrong: the
// first thing a newcomer must do.
inline constexpr const char* kClosedHint = "：请选择基站所接的端口，按“打开端口”，然后给基站上电";

class CStationStatus
{
public:
    // What the operator did or the core told.
    void PortOpened(const std::string& portName, uint32_t connection);
    void PortClosed();
    void PortLost(const std::string& why); // why: the words for the cause
    // A start-up banner began connection `connection`.
    void Banner(int family, int version, uint32_t connection);
    void Connected();
    // A read-back or write-down has been started and not yet reported.
    void LaunchRequested() { ++m_launchesPending; }
    void DialogueStarted(int kind);
    void DialogueProgress(int kind, int step, int steps, const std::string& what);
    void DialogueFailed(int kind, int step, int steps, const std::string& what, int cause);
    // True when the page should read the station back now: an import sent
    // lines. `workersIdle`: no worker is alive, so no launch can still be on
    // its way.
    bool DialogueEnded(int kind, int linesSent, bool workersIdle);
    // A read-back of another connection than the page's (it ended as the
    // station restarted) changes nothing.
    void ReadBackResult(bool ok, uint32_t connection);
    void WriteResult(bool ok);
    // A profile has been put into the controls.
    void ProfileLoaded();
    // The operator acted: a failure or outcome held has been seen.
    void OperatorActed()
    {
        m_lastFailure.clear();
        m_lastOutcome.clear();
    }
    // The controls now show what the station holds (read back, or written).
    void StationShown(const SControlState& state);
    // Nothing on the page belongs to the station any more.
    void ForgetValues()
    {
        m_values = EValuesFrom::kNone;
        m_valuesConnection = 0;
        m_stationShown.reset();
    }

    // What the page says last: a failure stays until the operator acts,
    // whatever the station and the dialogues do meanwhile; an outcome
    // ("配置成功，校验通过") is said the same way when nothing failed.
    void SayFailure(const std::string& words) { m_lastFailure = words; }
    void SayOutcome(const std::string& words) { m_lastOutcome = words; }
    const std::string& LastFailure() const { return m_lastFailure; }
    const std::string& LastOutcome() const { return m_lastOutcome; }

    EPortState Port() const { return m_port; }
    EValuesFrom ValuesFrom() const { return m_values; }
    bool Busy() const { return m_running > 0 || m_launchesPending > 0; }
    int Running() const { return m_running; }
    int Family() const { return m_family; }
    int Version() const { return m_version; }
    // The connection the page knows of, and the one its values were read in.
    uint32_t Connection() const { return m_connection; }
    uint32_t ValuesConnection() const { return m_valuesConnection; }
    // The controls show values (else they are empty).
    bool ValuesShown() const
    {
        return m_port == EPortState::kConnected && m_values != EValuesFrom::kNone;
    }
    bool ReadEnabled() const { return m_port == EPortState::kConnected && !Busy(); }
    // What the controls showed when they last held the station's values.
    const std::optional<SControlState>& Shown() const { return m_stationShown; }
    // The controls `now` differ from what the station holds.
    bool UnwrittenChanges(const SControlState& now) const
    {
        return ValuesShown() && m_stationShown.has_value() && now != *m_stationShown;
    }
    // "QLX-BS，固件版本 2.334".
    std::string StationWords() const;
    // `unwritten`: the controls hold changes not yet written.
    std::string StatusText(bool unwritten) const;

private:
    EPortState m_port = EPortState::kClosed;
    EValuesFrom m_values = EValuesFrom::kNone;
    // The connection as the page last heard of it, and the one its values
    // belong to: a write-down carries the latter, and the core sends nothing
    // once the station's connection is another.
    uint32_t m_connection = 0;
    uint32_t m_valuesConnection = 0;
    std::string m_portName;
    int m_family = -1;
    int m_version = 0;
    int m_running = 0;
    int m_launchesPending = 0;
    int m_busyKind = -1;
    int m_step = 0;
    int m_steps = 0;
    std::string m_what;
    std::string m_lastFailure;
    // The lost port's words while they are the failure held: a write-down
    // that fails under them adds that the station may be partly written.
    std::string m_lostPortFailure;
    std::string m_lastOutcome;
    std::optional<SControlState> m_stationShown;
};

} // namespace qlx::pages
