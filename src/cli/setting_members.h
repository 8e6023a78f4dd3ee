// The twelve station settings by their member names in SBsSettings, with the
// values the settings page lets an operator choose for each. The command line
// refuses any other value before it opens a port, so that a typing error never
// reaches a station.
#pragma once

#include "protocol/settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::cli
{

// Which capability gate decides whether the station offers a member.
enum class EGate { kAlways, kSwitcherModel, kReturnVolume, kEchoCancel };

struct SMemberInfo {
    const char* name;            // member name in SBsSettings, profiles and NAME=VALUE
    int32_t SBsSettings::*field; // the member itself
    int param;                   // station parameter number
    int32_t minValue;            // smallest value accepted
    int32_t maxValue;            // largest value accepted
    int32_t step;                // accepted values are minValue + k * step
    EGate gate;
    // The page's list texts, item i for value i * step (empty: no list).
    std::span<const char* const> items;
};

// The twelve members in the order of SBsSettings.
std::span<const SMemberInfo> SettingMembers();
const SMemberInfo* FindMember(std::string_view name);

// True when the connected station offers the member (gates read now).
bool MemberOffered(const SMemberInfo& member);

// "" when `value` is one the page would let the operator choose, otherwise a
// message that names the member and the accepted values.
std::string CheckValue(const SMemberInfo& member, int64_t value);

// The message for a value outside the member's range, `shown` as the user
// wrote it (a number beyond 64 bits is named as written, not as clamped).
std::string OutOfRangeMessage(const SMemberInfo& member, const std::string& shown);

// `text` made safe to print inside a message: bytes that are not UTF-8 and
// control characters become \xNN, and a text longer than `maxBytes` is cut
// (at a character) and marked with "…". Whatever a user or a file gave us,
// the message itself stays readable UTF-8 of a sensible length.
std::string ShownText(std::string_view text, size_t maxBytes = 80);

// The page's text for a value ("等级三" for powerLevel 2); "" when none.
std::string ItemText(const SMemberInfo& member, int32_t value);

// One setting to change.
struct SAssignment {
    const SMemberInfo* member = nullptr;
    int32_t value = 0;
    std::string origin; // where it came from, for messages: "channel=5", "profile p.json"
};

// Parses "NAME=VALUE" strictly (a whole decimal integer, nothing after it) and
// checks the range. Returns "" or a message naming what is wrong.
std::string ParseAssignment(const std::string& text, SAssignment* out);

// Station family names as the banners print them.
const char* FamilyName(int family);
// 0, 1, 2 or TQLX-BS, MRV-BS, QLX-BS (any case) -> family; nullopt otherwise.
std::optional<int> ParseFamily(std::string_view text);

} // namespace qlx::cli
