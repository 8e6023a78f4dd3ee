#include "station_profile/verify.h"

#include "protocol/settings.h"

namespace qlx::profile
{
namespace
{

bool Known(const SBsSettings& settings, int32_t SBsSettings::*member)
{
    return ReadMarkOf(settings, member) != EReadMark::kUnread;
}

} // namespace

std::vector<const SSettingInfo*> DifferingSettings(const SBsSettings& written,
                                                   const SBsSettings& read, int family, int version)
{
    std::vector<const SSettingInfo*> differing;
    const auto off = [](const SBsSettings& s) {
        return Known(s, &SBsSettings::bgSuppressOn) && s.bgSuppressOn == 0;
    };
    for (const SSettingInfo& setting : SettingTable()) {
        if (!SettingOffered(setting, family, version) || !Known(written, setting.field))
            continue;
        if (setting.field == &SBsSettings::bgSuppressLevel && off(written) && off(read))
            continue;
        if (!Known(read, setting.field) || written.*setting.field != read.*setting.field)
            differing.push_back(&setting);
    }
    return differing;
}

} // namespace qlx::profile
