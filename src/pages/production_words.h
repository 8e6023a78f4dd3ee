// The production page's words for what its workers report (the shared
// layer's events and causes), its results rows as CSV, and the day's log
// line of each station, in Chinese. The workers send codes and data; only
// these functions turn them into sentences.
#pragma once

#include "station_profile/production_events.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qlx::pages
{

// One station served, as the results table shows it.
struct SResultRow {
    int run = 1;      // which run of this window's session it belongs to (批次)
    std::string date; // YYYY-MM-DD, the day the row was made
    std::string time; // HH:MM:SS
    std::string port;
    std::string family; // "QLX-BS"; "" when no banner was seen
    int version = 0;    // 0: unknown
    // The channel the station was given; with `written` false (a red
    // station that failed before its write-down) it never went in.
    std::optional<int> channel;
    bool written = false; // its write-down began (a green station's did, whatever this says)
    // "频道 12→5、通信密码 123456→888888": what the verify found the station
    // holding; "已发送：频道 12→5" for changes sent that no verify read back
    // (a station that ended red part-way through the write-down); "" when
    // nothing was sent.
    std::string changes;
    std::string verify; // "通过", "不一致 1 项：…", "未校验"
    bool ok = false;
    std::string failure; // why it is red; "" when green
};

// "频道 12→5、通信密码 123456→888888" with the page's setting names; "无改动"
// when there are none.
std::string ChangesWords(const std::vector<profile::SSettingChange>& changes);
// 修改内容 of a station no verify has read back (the write-down stopped, or
// the verify could not read): "已发送：频道 12→5". The station answered each
// set line, but a station that ignores sets answers them too; only a read-back
// shows what it holds, so the words say the changes were sent, no more.
std::string SentChangesWords(const std::vector<profile::SSettingChange>& changes);
// 修改内容 after a verify: only the changes it found the station holding
// ("频道 12→5"); one it found otherwise is left to the verify's words, which
// say what the station holds. "改动均未得到确认" when none was found.
std::string ConfirmedChangesWords(const std::vector<profile::SSettingChange>& changes,
                                  const std::vector<profile::SVerifyDifference>& differences);
// "通过" or "不一致 2 项：场景声等级 写入 2，读回 1、…".
std::string VerifyWords(bool ok, const std::vector<profile::SVerifyDifference>& differences);

// "写入第 3/12 步：场景声等级": where a worker's dialogue stands.
std::string StepStatusWords(const profile::SEvent& step);

// Why a red station is red, from its result's cause and data:
// "写入失败：第 3/12 步（场景声等级），基站无应答，基站可能只写入了部分设置",
// "校验不符：频道 写入 5，读回 12；基站可能只写入了一部分". A station whose
// write-down had begun is said to be maybe partly written, once.
std::string ResultFailureWords(const profile::SEvent& result);

// Why a worker cannot go on (an error event):
// "端口打开失败：/dev/ttyUSB9：没有这个端口", "未在 60 秒内检测到基站启动".
std::string ErrorWords(const profile::SEvent& error);

// A lost port while its worker waits for it to come back:
// "端口已断开（Input/output error），正在等待端口重新出现".
std::string PortLostWords(const profile::SEvent& lost);

// The words for a failure of a worker that ended without saying how its
// station ended; `stopping`: it was killed after it did not stop in time.
std::string CrashWords(bool writeBegun, bool stopping = false);

// The results table as CSV: UTF-8 with a byte-order mark (so that Excel on a
// Chinese Windows reads it as UTF-8), CR LF line ends, a header row, fields
// quoted where they hold a comma, a quote or a line end.
std::string ResultsCsv(const std::vector<SResultRow>& rows);

// The line the day's log gets for a station:
//   批量配置 ttyUSB0：QLX-BS 2334，频道 21，成功；修改：频道 12→21；校验：通过
// A red station says "频道 21（未写入）" when its write-down never began.
// The next 开始 finds the channels given today in these lines again.
std::string ResultLogLine(const SResultRow& row);
// The channels that went into stations in a log file's text (lines written
// by ResultLogLine): the green ones', and the red ones' whose write-down
// began, so that a run does not hand out a channel given earlier the same
// day without asking.
std::set<int> ChannelsGivenInLog(std::string_view logText);
// "5,7,20-25": channels in the skip list's own form.
std::string ChannelListText(const std::set<int>& channels);

} // namespace qlx::pages
