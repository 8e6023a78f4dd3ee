/*
 * Compares two settings records field by field, driven by the settings table, and puts the result
 * into one line of words. The list from DifferingSettings goes to VerifyOutcomeWords together with
 * the same two records, since it names the settings but holds no values. LogVerifyOutcome builds
 * on those words.
 */
#include "station_profile/verify.h"

#include "diag/log.h"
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
    // An unread switch does not count as off, so the level is skipped only when both records are
    // known to have suppression off.
    const auto off = [](const SBsSettings& s) {
        return Known(s, &SBsSettings::bgSuppressOn) && s.bgSuppressOn == 0;
    };
    for (const SSettingInfo& setting : SettingTable()) {
        if (!SettingOffered(setting, family, version) || !Known(written, setting.field))
            continue;
        if (setting.field == &SBsSettings::bgSuppressLevel && off(written) && off(read))
            continue;
        // The read mark decides before the values do: an unread field still holds some number, and
        // one that happened to equal the written 33 would otherwise pass as verified.
        if (!Known(read, setting.field) || written.*setting.field != read.*setting.field)
            differing.push_back(&setting);
    }
    return differing;
}

std::string VerifyOutcomeWords(const std::vector<const SSettingInfo*>& differing,
                               const SBsSettings& written, const SBsSettings& read)
{
    // The settings page's own words for its verify, on one line.
    if (differing.empty())
        return "校验通过：读回的设置与写入的一致";
    std::string words = "校验失败：" + std::to_string(differing.size()) + " 项设置与写入的不同：";
    for (std::size_t k = 0; k < differing.size(); ++k) {
        const SSettingInfo& setting = *differing[k];
        words += (k > 0 ? "；" : "") + std::string(setting.label) + "：写入 " +
                 std::to_string(written.*setting.field) + "，";
        // The number in an unread field is not the station's, so words take its place.
        words += Known(read, setting.field) ? "读回 " + std::to_string(read.*setting.field)
                                            : std::string("未能读回");
    }
    return words;
}

void LogVerifyOutcome(const std::vector<const SSettingInfo*>& differing, const SBsSettings& written,
                      const SBsSettings& read)
{
    const std::string words = VerifyOutcomeWords(differing, written, read);
    // The words go in as an argument, not as the format, so a percent sign in a label is printed
    // as it stands.
    LogPrint(differing.empty() ? kLogInfo : kLogWarning, "%s", words.c_str());
}

} // namespace qlx::profile
