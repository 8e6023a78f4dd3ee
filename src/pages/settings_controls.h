// The settings page's controls and the conversions between a settings
// record and what the controls show: list items, read marks, the values Set
// needs, the words that name a control or say why the station does not
// offer it. Toolkit-free; the page model and its tests use them.
#pragma once

#include "protocol/settings.h"

#include <string>
#include <vector>

namespace qlx::pages
{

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

// The firmware version as the station's banner shows it: 2334 -> "2.334".
std::string VersionWords(int version);
// The family's name as its banner spells it ("QLX-BS"); "" for a number
// that is no family.
const char* FamilyWords(int family);

// Whether `family` at `version` offers the control.
bool ControlOffered(EControl control, int family, int version);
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
// The labels of the offered controls whose value read from the station
// (`station`) the page cannot take as it stands: a fixed list showing no item
// for it (`shown`: the controls showing that record; the switcher's lists,
// which come from a catalogue file, are left out), an edit's number outside
// its setting's range. Joined with "、"; "" when there are none.
std::string UnshowableControlWords(const SControlState& shown, const SBsSettings& station,
                                   int family, int version);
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
// Every such control, in control order.
std::vector<SMissingValue> MissingValues(const SControlState& state, const SBsSettings& station,
                                         int family, int version);

// A setting's value in the page's own words, short enough for a results
// cell: the list item the page shows for it ("等级三" for the station's
// power level 2, "80%" for a return volume of 80, "关闭" for echo
// cancelling off; a numbered item by its number, "2" for scene level 2), or
// the number itself for the edits, the switcher's catalogue numbers and a
// value no item holds.
std::string ValueWords(const std::string& member, long long value);

// The most characters an edit takes as typed, all digits: as many as its
// setting's largest value has (2 for the channel's 90), 0 for a list. A value
// with more, read from a station, is still shown as it is, and one in reach
// of the digits but outside the range is refused at Set with the range's
// words.
int EditDigits(EControl control);

// The settings page's label for a control ("回声抑制").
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

// Reads the integer at the start of `text`, the way the page has always read
// its two edits: optional blanks, an optional sign, then at least one digit;
// whatever follows the digits is ignored ("12abc" reads as 12). Only the
// first 63 characters are looked at. False when no digit stands where one is
// due ("abc", ""). A number beyond the 32-bit range is clamped to it, so that
// the range check that follows refuses it.
inline constexpr int kIntFieldReadMax = 63;
bool ParseLeadingInt(const std::string& text, int* value);

} // namespace qlx::pages
