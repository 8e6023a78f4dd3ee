// The reply parser that the read-back uses for every numeric value and the
// record's read marks.
#include "protocol/settings.h"

#include <cstring>
#include <limits>

namespace qlx
{

namespace
{

// Where the number after the key at `at` ends, or nullptr when no digit
// follows the blanks and the sign.
const char* DigitsEnd(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p;
}

} // namespace

std::optional<int32_t> AnsweredNumber(const char* text, const char* key)
{
    const size_t keyLength = std::strlen(key);
    if (keyLength == 0)
        return std::nullopt;
    std::optional<int32_t> found;
    for (const char* at = std::strstr(text, key); at != nullptr;
         at = std::strstr(at + keyLength, key)) {
        const char* end = DigitsEnd(at + keyLength);
        if (end == nullptr)
            continue; // "is enable": this key holds no number
        if (*end == '\0')
            return std::nullopt; // cut: the rest may follow
        const int32_t value = ValueAfterKey(at, key);
        if (found && *found != value)
            return std::nullopt;
        found = value;
    }
    return found;
}

int32_t ValueAfterKey(const char* text, const char* key)
{
    const char* at = std::strstr(text, key);
    if (at == nullptr)
        return 0;
    const char* p = at + std::strlen(key);
    // White space as the C locale knows it, the way atoi skips it.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // A number too large for the station's 32-bit words saturates, as the
    // station's own tool did, rather than wrapping into a different value.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    if (negative)
        return static_cast<int32_t>(-magnitude);
    if (magnitude >= kLimit)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(magnitude);
}

namespace
{

int MarkIndex(int32_t SBsSettings::*member)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr ? static_cast<int>(setting->id) : -1;
}

bool Known(const SBsSettings& settings, int32_t SBsSettings::*member)
{
    return ReadMarkOf(settings, member) != EReadMark::kUnread;
}

} // namespace

EReadMark ReadMarkOf(const SBsSettings& settings, int32_t SBsSettings::*member)
{
    const int index = MarkIndex(member);
    return index < 0 ? EReadMark::kRead : settings.marks[index];
}

void SetReadMark(SBsSettings* settings, int32_t SBsSettings::*member, EReadMark mark)
{
    if (const int index = MarkIndex(member); index >= 0)
        settings->marks[index] = mark;
}

std::vector<const SSettingInfo*> UnreadSettings(const SBsSettings& settings, int family,
                                                int version)
{
    std::vector<const SSettingInfo*> unread;
    for (const SSettingInfo& setting : kSettingTable)
        if (SettingOffered(setting, family, version) && !Known(settings, setting.field))
            unread.push_back(&setting);
    return unread;
}

} // namespace qlx
