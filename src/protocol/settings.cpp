// The reply parser that the read-back uses for every numeric value, and the
// ranges of the settings.
#include "protocol/settings.h"

#include <cstring>
#include <limits>

namespace qlx
{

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

const SSettingRange* FindSettingRange(int32_t SBsSettings::*member)
{
    for (const SSettingRange& range : kSettingRanges) {
        if (range.member == member)
            return &range;
    }
    return nullptr;
}

bool InSettingRange(const SSettingRange& range, int64_t value)
{
    return value >= range.minValue && value <= range.maxValue &&
           (value - range.minValue) % range.step == 0;
}

} // namespace qlx
