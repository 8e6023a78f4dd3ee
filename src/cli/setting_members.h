// The twelve station settings as the command line takes them: NAME=VALUE
// checked against the values the settings page lets an operator choose. The
// command line refuses any other value before it opens a port, so that a
// typing error never reaches a station.
#pragma once

#include "protocol/settings.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::cli
{

// The command line's names for the settings table (protocol/settings_table.h):
// a member is a row of it, in record order. The names stay so that the
// command line reads as it always has; every fact comes from the table.
using SMemberInfo = SSettingInfo;

inline std::span<const SMemberInfo> SettingMembers()
{
    return SettingTable();
}

inline const SMemberInfo* FindMember(std::string_view name)
{
    return FindSetting(name);
}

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

// One setting to change.
struct SAssignment {
    const SMemberInfo* member = nullptr;
    int32_t value = 0;
    std::string origin; // where it came from, for messages: "channel=5", "profile p.json"
};

// Parses "NAME=VALUE" strictly (a whole decimal integer, nothing after it) and
// checks the range. Returns "" or a message naming what is wrong.
std::string ParseAssignment(const std::string& text, SAssignment* out);

// The family's name as its banner prints it; "unknown" for a number that is
// no family. (Reading a family back: ParseFamily in the settings table.)
const char* FamilyName(int family);

// The family names in family order, joined: "TQLX-BS, MRV-BS, QLX-BS".
std::string FamilyNames();

} // namespace qlx::cli
