// The twelve station settings as the command line takes them.
#include "cli/setting_members.h"

#include "catalogue/text_encoding.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace qlx::cli
{

// Turns NAME=VALUE text into a checked SAssignment and words the refusals. ParseAssignment finds
// the member, reads the number and hands it to CheckValue, which gets its message from
// OutOfRangeMessage. Both checks return an empty string for success. OutOfRangeMessage inserts
// `shown` as it is, so callers pass raw text through ShownText first.
std::string OutOfRangeMessage(const SMemberInfo& member, const std::string& shown)
{
    std::string accepted = std::to_string(member.minValue) + ".." + std::to_string(member.maxValue);
    if (member.step > 1)
        accepted += " in steps of " + std::to_string(member.step);
    // "out of range" also covers a value between the steps: 55 for the return
    // volume is no item of the page's list.
    return std::string("setting '") + member.name + "': " + shown +
           " is out of range (accepted: " + accepted + ")";
}

// Takes 64 bits so that callers can check a number before narrowing it to the 32 bits of an
// assignment.
std::string CheckValue(const SMemberInfo& member, int64_t value)
{
    if (!InSettingRange(member, value))
        return OutOfRangeMessage(member, std::to_string(value));
    return {};
}

std::string ShownText(std::string_view text, size_t maxBytes)
{
    std::string shown;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        // Looks for the shortest valid prefix, which is one character: "é" (C3 A9) fails at one
        // byte and passes at two. If none fits, length stays 0 and a single byte is escaped below,
        // so the loop still advances.
        for (size_t n = 1; n <= 4 && pos + n <= text.size(); ++n) {
            if (IsValidUtf8(text.substr(pos, n))) {
                length = n;
                break;
            }
        }
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        std::string piece;
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            piece = escaped;
            length = 1;
        } else {
            piece.assign(text.substr(pos, length));
        }
        // The limit counts output bytes after escaping, and the ellipsis comes on top. With 80,
        // twenty newlines fill it as \x0A and the twenty-first brings the cut.
        if (shown.size() + piece.size() > maxBytes) {
            shown += "…";
            break;
        }
        shown += piece;
        pos += length;
    }
    return shown;
}

std::string ParseAssignment(const std::string& text, SAssignment* out)
{
    // Only the first '=' splits, so "channel=5=6" gives the value "5=6", which is refused as no
    // integer.
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "'" + ShownText(text) + "' is not of the form NAME=VALUE";
    std::string name = text.substr(0, equals);
    std::string valueText = text.substr(equals + 1);
    const SMemberInfo* member = FindMember(name);
    if (member == nullptr) {
        if (name == "family" || name == "version")
            return "'" + ShownText(name) +
                   "' is not a setting: it is the station's own and cannot be written";
        std::string known;
        for (const SMemberInfo& m : SettingMembers())
            known += (known.empty() ? "" : ", ") + std::string(m.name);
        return "unknown setting '" + ShownText(name) + "' (settings: " + known + ")";
    }
    int64_t value = 0;
    const char* first = valueText.data();
    const char* last = first + valueText.size();
    // from_chars takes a minus but no plus. Asking for a digit after the plus keeps "+-5" from
    // being read as -5.
    if (last - first >= 2 && first[0] == '+' && std::isdigit(static_cast<unsigned char>(first[1])))
        ++first; // "+5" reads as 5, as an operator would expect
    auto [end, error] = std::from_chars(first, last, value);
    // A whole number too long for 64 bits is out of range, named as typed.
    if (error == std::errc::result_out_of_range && end == last)
        return OutOfRangeMessage(*member, ShownText(valueText));
    // from_chars stops quietly at the first non-digit, so "5x" parses as 5 and only `end` tells
    // that text was left over.
    if (valueText.empty() || error != std::errc() || end != last)
        return std::string("setting '") + member->name + "': '" + ShownText(valueText) +
               "' is not an integer";
    if (std::string problem = CheckValue(*member, value); !problem.empty())
        return problem;
    // `out` is written only after all checks have passed, so a refused text leaves it unchanged.
    out->member = member;
    out->value = static_cast<int32_t>(value);
    out->origin = text;
    return {};
}

const char* FamilyName(int family)
{
    const SFamilyInfo* info = FindFamily(family);
    return info != nullptr ? info->name : "unknown";
}

std::string FamilyNames()
{
    std::string names;
    // The separator goes in front of each name but the first, so none trails.
    for (const SFamilyInfo& family : kFamilyTable)
        names += (names.empty() ? "" : ", ") + std::string(family.name);
    return names;
}

} // namespace qlx::cli
