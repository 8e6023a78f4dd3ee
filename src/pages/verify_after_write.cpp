/*
 * Ends a verify by comparing the record that was written with the one read back, and puts the
 * result into words. One list of differing settings feeds the day's log, the names handed to the
 * caller, the full lines for the log pane and the short status text.
 */
#include "pages/verify_after_write.h"

#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"
#include "station_profile/verify.h"

namespace qlx::pages
{
namespace
{

// The settings a failed verify names on the status line; the log pane lists
// them all.
constexpr size_t kVerifyNamesShown = 3;

} // namespace

SVerifyOutcome CVerifyAfterWrite::Finish(const SBsSettings& read, int family, int version)
{
    // Reset before anything else, so that both the passed and the failed return leave no stage
    // pending.
    m_stage = EStage::kNone;
    const std::vector<const SSettingInfo*> differing =
        profile::DifferingSettings(m_written, read, family, version);
    // The day's log keeps the outcome as the command line's verify does.
    profile::LogVerifyOutcome(differing, m_written, read);
    SVerifyOutcome outcome;
    for (const SSettingInfo* setting : differing)
        outcome.differing.emplace_back(setting->name);
    if (differing.empty()) {
        outcome.passed = true;
        outcome.paneLines.push_back("校验通过：读回的设置与写入的一致。\r\n");
        outcome.status = "配置成功，校验通过";
        return outcome;
    }
    outcome.paneLines.push_back("校验失败：" + std::to_string(differing.size()) +
                                " 项设置与写入的不同：\r\n");
    std::string names;
    // With five differences the first three are named and "等" follows; with exactly three, all are
    // named and nothing is added.
    for (size_t k = 0; k < differing.size() && k < kVerifyNamesShown; ++k)
        names += (k > 0 ? "、" : "") + SettingWords(differing[k]->name);
    if (differing.size() > kVerifyNamesShown)
        names += "等";
    outcome.status = "校验失败：" + std::to_string(differing.size()) + " 项设置与写入的不同（" +
                     names + "），请核对";
    for (const SSettingInfo* setting : differing) {
        // An unread member's number did not come from this read-back, so the line says so instead
        // of printing it.
        const bool readBack = ReadMarkOf(read, setting->field) != EReadMark::kUnread;
        outcome.paneLines.push_back(
            "    " + SettingWords(setting->name) + "：写入 " +
            std::to_string(m_written.*setting->field) + "，" +
            (readBack ? "读回 " + std::to_string(read.*setting->field) : "未能读回") + "\r\n");
    }
    return outcome;
}

} // namespace qlx::pages
