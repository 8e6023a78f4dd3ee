// The settings page's state without Qt: where the port and the station stand,
// which dialogue runs, whether the values on the page belong to the station
// connected now, and what the status line says. The Qt page feeds it the
// core's notifications and the operator's actions and maps its answers onto
// widgets; tests drive it by tables.
//
// The rule it guards: settings are written only when what the page holds was
// read from the station connected now (or loaded from a profile after that
// read-back). Opening a port, a new start-up banner, a failed read-back, an
// import, a close and a lost port all take the values away.
#pragma once

#include "protocol/settings.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx::ui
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

// The page's settings controls.
enum class EControl {
    kChannel,
    kPassword,
    kScene,
    kBgSuppress,
    kEcho,
    kReturnVolume,
    kPower,
    kTallyType,
    kGpio,
    kBrand,
    kModel,
};
inline constexpr int kControlCount = 11;

// What the settings controls hold, as the page reads them: each list's item
// (-1: none; the two edits' entries unused) and the edits' texts.
struct SControlState {
    int indices[kControlCount] = {};
    std::string channel;
    std::string password;
    bool operator==(const SControlState&) const = default;
};

// Why Set cannot take the controls as they are: the first control the
// station offers that holds no value, and the words that ask for one.
struct SMissingValue {
    int control = -1; // EControl; -1: every offered control has a value
    std::string words;
};

class SettingsPageModel
{
public:
    // What the operator did or the core told.
    void PortOpened(const std::string& portName);
    void PortClosed();
    void PortLost(const std::string& why); // why: the words for the cause
    void Banner(int family, int version);
    void Connected();
    // A read-back or write-down has been started here and not yet reported.
    void LaunchRequested() { ++m_launchesPending; }
    void DialogueStarted(int kind);
    void DialogueProgress(int kind, int step, int steps, const std::string& what);
    void DialogueFailed(int kind, int step, int steps, const std::string& what, int cause);
    // Returns true when the page should read the station back now: an import
    // sent lines, so what the page shows may no longer be what it holds.
    // `workersIdle`: no worker is alive, so no launch can still be on its way.
    bool DialogueEnded(int kind, int linesSent, bool workersIdle);
    // WM_CFG_GETRESULT / WM_CFG_SETRESULT.
    void ReadBackResult(bool ok);
    void WriteResult(bool ok);
    // A profile has been put into the controls (only while values are shown).
    void ProfileLoaded();
    // The operator pressed 读取 or 设置 (loading a profile, opening and
    // closing the port count too): a failure held on the status line has
    // been seen and is let go.
    void OperatorActed() { m_lastFailure.clear(); }
    // The controls now show what the station holds (read back, or written):
    // what the operator changes from here on is not yet written.
    void StationShown(const SControlState& state);

    // Questions the page asks.
    EPortState PortState() const { return m_port; }
    EValuesFrom ValuesFrom() const { return m_values; }
    bool Busy() const { return m_running > 0 || m_launchesPending > 0; }
    int Family() const { return m_family; }
    int Version() const { return m_version; }
    // The controls show values (else they are empty).
    bool ValuesShown() const;
    // The controls may be changed: values shown and the link free.
    bool SettingsEditable() const { return ValuesShown() && !Busy(); }
    bool SetEnabled() const { return SettingsEditable(); }
    bool ReadEnabled() const;
    bool SaveProfileEnabled() const { return SettingsEditable(); }
    bool LoadProfileEnabled() const { return SettingsEditable(); }
    // Whether the connected station offers the control, and if not, why.
    bool Offered(EControl control) const;
    std::string CapabilityNote(EControl control) const;

    // The controls differ from what the station holds: closing the window
    // would lose the operator's changes (a profile loaded and not written
    // counts, unless it holds just what the station does).
    bool UnwrittenChanges(const SControlState& now) const;

    std::string StatusText() const;
    // The last failure; it stays (the status line keeps saying it) until the
    // operator acts, whatever the station and the dialogues do meanwhile.
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    void ForgetValues()
    {
        m_values = EValuesFrom::kNone;
        m_stationShown.reset();
    }
    std::string StationWords() const;

    EPortState m_port = EPortState::kClosed;
    EValuesFrom m_values = EValuesFrom::kNone;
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
    std::optional<SControlState> m_stationShown;
};

// The firmware version as the station's banner shows it: 2334 -> "2.334".
std::string VersionWords(int version);
// The family's name as its banner spells it ("QLX-BS"); "" for a number
// that is no family.
const char* FamilyWords(int family);

// Why a control is not offered by `family` at `version`; "" when it is.
std::string CapabilityNote(EControl control, int family, int version);

// Value conversions between the record and the page's lists. A value the list
// does not hold gives -1 (no selection), so that the operator must pick one.
int IndexForValue(EControl control, const SBsSettings& settings, int itemCount);
// The record holds a value for the control that may be shown and written:
// read from the station connected now (or not offered by it), or chosen on
// the page since. Suppression off needs no level.
bool ControlKnown(EControl control, const SBsSettings& settings);
// The item the page shows for the record: IndexForValue, or -1 when the
// value is not known.
int ShownIndex(EControl control, const SBsSettings& settings, int itemCount);
// Marks every member the control stands for as known (the operator chose it).
void MarkKnown(EControl control, SBsSettings* settings);
// The labels of the offered controls the record does not know, joined with
// "、"; "" when it knows them all.
std::string UnknownControlWords(const SBsSettings& settings, int family, int version);
// Stores the list item `index` into the record (-1 stores -1).
void StoreIndex(EControl control, int index, SBsSettings* settings);

// The first offered list control that has no selection, or -1 when every
// one has: `indices` holds the current item of each control by EControl
// (edits ignored). Set refuses until the operator picks a value.
int FirstUnselected(const int (&indices)[kControlCount], int family, int version);

// The first offered control without a value, in control order: a list with no
// selection, or an edit left empty for a setting the read-back did not read
// (`station`: the record last read). Its words say whether the station did
// not answer for it or holds a value no list offers. An empty edit whose
// value was read is left to the edit's own check ("请输入一个整数。").
SMissingValue FirstMissingValue(const SControlState& state, const SBsSettings& station, int family,
                                int version);

// The settings page's label for a control ("回声消除").
std::string ControlWords(EControl control);
// The texts of a control's fixed list, item k for the k-th value of its
// setting's range; empty for the edits and the catalogue's lists.
std::vector<std::string> ControlItems(EControl control);
// The SBsSettings member names a control stands for ("bgSuppressOn" and
// "bgSuppressLevel" both map to kBgSuppress).
EControl ControlOfMember(const std::string& member);

// The member names of DifferingSettings (station_profile/verify.h): what the
// controls (`written`) hold other than the station (`read`).
std::vector<std::string> DifferingMembers(const SBsSettings& written, const SBsSettings& read,
                                          int family, int version);

} // namespace qlx::ui
