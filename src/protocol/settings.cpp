// The reply parser that the read-back uses for every numeric value, and the
// ranges of the settings.
#include "protocol/settings.h"

#include "protocol/link_state.h"

#include <cstring>
#include <iterator>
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

namespace
{

int MarkIndex(int32_t SBsSettings::*member)
{
    for (std::size_t k = 0; k < std::size(kSettingRanges); ++k)
        if (kSettingRanges[k].member == member)
            return static_cast<int>(k);
    return -1;
}

bool Known(const SBsSettings& settings, int32_t SBsSettings::*member)
{
    return ReadMarkOf(settings, member) != EReadMark::kUnread;
}

} // namespace

static_assert(std::size(kSettingRanges) == sizeof(SBsSettings::marks) / sizeof(EReadMark),
              "one mark per setting");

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

bool SettingOffered(const SSettingRange& range, int family, int version)
{
    switch (range.param) {
    case 31:
        return ReturnVolumeOffered(family, version);
    case 32:
        return EchoCancelOffered(family, version);
    case 18:
    case 19:
        return SwitcherModelOffered(family, version);
    default:
        return true;
    }
}

std::vector<const SSettingRange*> UnreadSettings(const SBsSettings& settings, int family,
                                                 int version)
{
    std::vector<const SSettingRange*> unread;
    for (const SSettingRange& range : kSettingRanges)
        if (SettingOffered(range, family, version) && !Known(settings, range.member))
            unread.push_back(&range);
    return unread;
}

std::vector<const SSettingRange*>
DifferingSettings(const SBsSettings& written, const SBsSettings& read, int family, int version)
{
    std::vector<const SSettingRange*> differing;
    const auto off = [](const SBsSettings& s) {
        return Known(s, &SBsSettings::bgSuppressOn) && s.bgSuppressOn == 0;
    };
    for (const SSettingRange& range : kSettingRanges) {
        if (!SettingOffered(range, family, version) || !Known(written, range.member))
            continue;
        if (range.member == &SBsSettings::bgSuppressLevel && off(written) && off(read))
            continue;
        if (!Known(read, range.member) || written.*range.member != read.*range.member)
            differing.push_back(&range);
    }
    return differing;
}

bool InSettingRange(const SSettingRange& range, int64_t value)
{
    return value >= range.minValue && value <= range.maxValue &&
           (value - range.minValue) % range.step == 0;
}

} // namespace qlx
