// The station's user settings and the two dialogues that move them: the
// read-back (station -> record) and the write-down (record -> station).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qlx
{

// What the last read-back into a record learned of one setting. A step that
// goes on past a failed presence test, or finds no value in the reply, stores
// nothing: without a mark the record would still hold the previous station's
// value and nobody could tell it from this one's.
enum class EReadMark : uint8_t {
    kUnread,     // not read in the last read-back: the value is not this station's
    kRead,       // read from the station (or, on the pages, chosen and written since)
    kNotOffered, // the station's gates do not offer it: 0 stored
};

// The station's user settings, each in the station's own encoding. The
// settings page owns the one instance; the dialogues get its address and touch
// only the first twelve members and the marks.
struct SBsSettings {
    int32_t channel = 0;         // parameter 4: radio channel, 2 to 90
    int32_t sceneLevel = 0;      // parameter 12: scene sound level, 0 to 4
    int32_t bgSuppressOn = 0;    // parameter 27: background suppression, 1 on, 0 off
    int32_t bgSuppressLevel = 0; // parameter 23: suppression level 1 to 5, 0 when off
    int32_t password = 0;        // parameter 1: communication password, 1 to 999999999
    int32_t returnVolume = 0;    // parameter 31: return volume in percent, 0 to 100 by 10
    int32_t tallyType = 0;       // parameter 14: tally interface type, 0 to 9
    int32_t gpioType = 0;        // parameter 15: 25-pin input mode, 0 on/off, 1 level
    int32_t echoCancel = 0;      // parameter 32: echo cancellation, 1 on, 0 off
    int32_t powerLevel = 0;      // parameter 110: transmit power 0 to 4 (shown 1 to 5)
    int32_t switcherBrand = 0;   // parameter 18: brand position in the catalogue
    int32_t switcherModel = 0;   // parameter 19: model position within the brand
    int32_t shownBrand = 0;      // page only: switcherBrand as last shown
    int32_t shownModel = 0;      // page only: switcherModel as last shown
    // One mark per setting, in the order of kSettingRanges: the read-back
    // clears them all when it starts and marks each setting as its step ends.
    EReadMark marks[12] = {};
};

// The values the settings page offers for a member: minValue + k * step up
// to maxValue. A station with a failing board can report anything; a value
// outside its range is shown as it is but never written back unless the
// operator chose it (the page shows no selection, the command line refuses).
struct SSettingRange {
    const char* name;             // member name, as profiles and NAME=VALUE spell it
    int32_t SBsSettings::*member; // the member itself
    int param;                    // station parameter number
    int32_t minValue;
    int32_t maxValue;
    int32_t step;
};

// Brands fill the catalogue's 200 slots. A brand's model count has no fixed
// limit in the catalogue; 999 is far beyond any switcher maker's range and
// still catches a broken number.
inline constexpr SSettingRange kSettingRanges[] = {
    {"channel", &SBsSettings::channel, 4, 2, 90, 1},
    {"sceneLevel", &SBsSettings::sceneLevel, 12, 0, 4, 1},
    {"bgSuppressOn", &SBsSettings::bgSuppressOn, 27, 0, 1, 1},
    {"bgSuppressLevel", &SBsSettings::bgSuppressLevel, 23, 0, 5, 1},
    {"password", &SBsSettings::password, 1, 1, 999999999, 1},
    {"returnVolume", &SBsSettings::returnVolume, 31, 0, 100, 10},
    {"tallyType", &SBsSettings::tallyType, 14, 0, 9, 1},
    {"gpioType", &SBsSettings::gpioType, 15, 0, 1, 1},
    {"echoCancel", &SBsSettings::echoCancel, 32, 0, 1, 1},
    {"powerLevel", &SBsSettings::powerLevel, 110, 0, 4, 1},
    {"switcherBrand", &SBsSettings::switcherBrand, 18, 0, 199, 1},
    {"switcherModel", &SBsSettings::switcherModel, 19, 0, 999, 1},
};

// The twelve ranges in record order.
inline std::span<const SSettingRange> SettingRanges()
{
    return kSettingRanges;
}

// The range of `member`; nullptr for the page's own shownBrand and shownModel.
const SSettingRange* FindSettingRange(int32_t SBsSettings::*member);

// The mark of `member` in `settings` (kRead for the page's own members).
EReadMark ReadMarkOf(const SBsSettings& settings, int32_t SBsSettings::*member);
void SetReadMark(SBsSettings* settings, int32_t SBsSettings::*member, EReadMark mark);

// True when a station of `family` at firmware `version` offers the setting
// (the capability gates for a given station, not the link state's).
bool SettingOffered(const SSettingRange& range, int family, int version);

// The settings that a station of `family` at `version` offers and that the
// last read-back left unread, in record order.
std::vector<const SSettingRange*> UnreadSettings(const SBsSettings& settings, int family,
                                                 int version);

// The settings a read-back (`read`) found other than `written`, among those a
// station of `family` at `version` offers, in record order: the one
// comparison behind every verify and every "differs from the station" mark.
// A setting `written` does not know (unread) is not compared; one that `read`
// did not read differs, since what the station holds is unknown. The
// suppression level is not compared while suppression is off on both sides:
// the station keeps some level then, and it means nothing.
std::vector<const SSettingRange*>
DifferingSettings(const SBsSettings& written, const SBsSettings& read, int family, int version);

// True when `value` is one the page offers for the member (64 bits, so that a
// number typed or parsed beyond 32 bits is judged, not wrapped).
bool InSettingRange(const SSettingRange& range, int64_t value);

// The decimal integer after the first occurrence of `key` in `text`, read the
// way atoi reads (leading blanks, optional sign, digits); 0 when the key is
// missing or no digits follow.
int32_t ValueAfterKey(const char* text, const char* key);

// The read-back. Runs on a worker (StartWorker) with the address of the page's
// record; holds the dialogue lock for its whole run. Posts its reports,
// WM_CFG_GETRESULT, and on success WM_CFG_SHOWSETTINGS and WM_CFG_RELOADTALLY.
// Returns 0 when it reached its end, -1 otherwise.
int GetAllSettings(void* settings);

// The write-down. Same threading. Posts its reports, WM_CFG_SETRESULT, and on
// success WM_CFG_SHOWSETTINGS. Returns 0 on success, -1 otherwise.
int SetAllSettings(void* settings);

} // namespace qlx
