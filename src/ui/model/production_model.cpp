/*
 * Validates skip lists and plan files, shares the resulting rows across ports, and turns worker
 * output into port states, result rows and commands. A line goes through ParseWorkerEvent into
 * OnLine, which updates that port's SPortRun and returns an SReaction for the caller to carry out;
 * no process is touched here. PlanAllocator is the state the ports share: a row is taken when a
 * worker asks, held while its station is served, then used up or given back. WorkerStarted must
 * come before a worker's lines and OnWorkerEnded after them, since the latter releases a row still
 * held and books an unfinished station as red.
 */
#include "ui/model/production_model.h"

#include "cli/station_plan.h"
#include "protocol/dialogue_words.h"
#include "protocol/settings_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace qlx::ui
{
namespace
{

// The bounds come from the settings table at compile time, so the checks and the ranges named in
// the messages cannot drift apart.
constexpr int kChannelMin = SettingInfo(ESetting::kChannel).minValue;
constexpr int kChannelMax = SettingInfo(ESetting::kChannel).maxValue;
// Kept as long long to compare directly with what parseWhole delivers, before anything is narrowed
// to int.
constexpr long long kPasswordMin = SettingInfo(ESetting::kPassword).minValue;
constexpr long long kPasswordMax = SettingInfo(ESetting::kPassword).maxValue;

// "2 至 90": the range a message names.
std::string rangeWords(long long min, long long max)
{
    return std::to_string(min) + " 至 " + std::to_string(max);
}

// Returns a view into the caller's text, so that text must outlive the result. CR is removed at
// the end only, which is what turns a CR LF line into a plain one after splitLines has cut at the
// LF.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A whole decimal number of at most 10 digits, nothing else.
bool parseWhole(std::string_view text, long long* out)
{
    // The limit of 10 digits keeps the largest input, 9999999999, well inside long long, so the
    // conversion below cannot overflow and its result needs no check. Signs, blanks and points are
    // refused by the digit test; leading zeros pass, so "007" gives 7. On failure the output is
    // left untouched.
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    *out = value;
    return true;
}

// A field as the operator wrote it, safe to show: control bytes dropped, cut
// at a character boundary when long.
std::string shown(std::string_view text, size_t maxBytes = 40)
{
    std::string out;
    for (char c : text) {
        // The cast matters where char is signed: the bytes of Chinese text would be negative there
        // and would be dropped as control bytes.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
    }
    if (out.size() > maxBytes) {
        size_t cut = maxBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
        // that starts one. With three-byte characters and a limit of 40, byte 40 is the second
        // byte of the 14th character; the cut falls back to 39 and keeps 13 whole characters. The
        // ellipsis is added on top of the limit.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out = out.substr(0, cut) + "…";
    }
    return out;
}

// Cuts at LF and returns views into the text, without copying. Empty lines in the middle are kept,
// because ParsePlanCsv counts them for its line numbers; a final LF adds no empty line, so
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A name not listed is shown as it came, so a new kind of dialogue still leaves something readable
// in the status.
std::string dialogueWords(const std::string& dialogue)
{
    if (dialogue == "read")
        return "读取";
    if (dialogue == "write")
        return "写入";
    if (dialogue == "verify")
        return "校验";
    return dialogue;
}

// The words for a cause when a worker gave no message of its own.
std::string causeWords(const std::string& cause)
{
    static const std::map<std::string, std::string> words = {
        {"no-answer", "基站无应答"},
        {"unexpected-answer", "基站应答不符"},
        {"not-logged-in", "未登录基站"},
        {"port-lost", "端口已断开"},
        {"stopped", "已按要求停止"},
        {"restarted", "基站在通信中重新启动"},
        {"verify", "校验发现不一致"},
        {"out-of-range", "基站的值超出可设置范围，未写入"},
        {"plan", "计划行格式错误，未写入"},
        {"read-failed", "读取失败"},
        {"swapped", "写入前基站已更换，未写入"},
    };
    // An unlisted cause is shown as its raw code rather than hidden, so a red row still carries a
    // hint.
    const auto found = words.find(cause);
    return found != words.end() ? found->second : cause;
}

// Reads one key without throwing: a missing key or one of another type gives the fallback. The
// type is tested before get, because get on a mismatched type throws. Numbers must be JSON
// integers, so 5.0 or "5" counts as missing.
template <typename T> T value(const nlohmann::json& object, const char* key, T fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if constexpr (std::is_same_v<T, std::string>) {
        return found->is_string() ? found->template get<std::string>() : fallback;
    } else if constexpr (std::is_same_v<T, bool>) {
        return found->is_boolean() ? found->template get<bool>() : fallback;
    } else {
        if (found->is_number_integer())
            return static_cast<T>(found->template get<long long>());
        return fallback;
    }
}

} // namespace

// ---- Overrides -------------------------------------------------------------

std::string ParseChannelSkip(std::string_view text, std::set<int>* out)
{
    // Collected locally and moved to the output at the very end, so a list refused half-way leaves
    // the caller's set as it was.
    std::set<int> channels;
    size_t start = 0;
    // The test is <= so that the empty part after a trailing comma is looked at too: in "5," the
    // second pass starts at 2, the length of the text, finds an empty part and refuses the list.
    // Blank text as a whole is accepted and means nothing is skipped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = trim(text.substr(start, end - start));
        start = end + 1;
        if (part.empty()) {
            if (trim(text).empty())
                break; // nothing skipped
            // As the command line refuses it: "5,,7" may be a typing slip.
            return "跳过的频道中有空项（多余的逗号）";
        }
        const size_t dash = part.find('-');
        long long from = 0, to = 0;
        // A single number becomes a range of one, so the check and the loop below serve both
        // forms: "7" gives 7 to 7, "20-25" gives 20 to 25. Splitting at the first dash also
        // refuses "-5", whose left side is empty, and "20-25-30", whose right side is not a whole
        // number.
        const bool ok = dash == std::string_view::npos
                            ? parseWhole(part, &from) && (to = from, true)
                            : parseWhole(trim(part.substr(0, dash)), &from) &&
                                  parseWhole(trim(part.substr(dash + 1)), &to);
        if (!ok)
            return "跳过的频道“" + shown(part) + "”不是频道号或范围（例：5,7,20-25）";
        // Has to come before the loop: it caps the range at the allowed channels, where a typed
        // end of 9999999999 would otherwise be walked number by number and narrowed to int.
        if (from < kChannelMin || to > kChannelMax || from > to)
            return "跳过的频道“" + shown(part) + "”不在 " + rangeWords(kChannelMin, kChannelMax) +
                   " 之间";
        for (long long channel = from; channel <= to; ++channel)
            channels.insert(static_cast<int>(channel));
        if (end == text.size())
            break;
    }
    *out = std::move(channels);
    return "";
}

// Stops at the first faulty line and leaves the output untouched, so a plan is taken whole or not
// at all. Rows stay in file order, and a channel listed twice stays as two rows.
std::string ParsePlanCsv(std::string_view text, std::vector<SPlanRow>* out)
{
    // The mark is not a blank that trim removes; left in place it would stick to the first field
    // and spoil the header or number there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<SPlanRow> rows;
    bool first = true;
    int lineNumber = 0;
    for (std::string_view line : splitLines(text)) {
        // Counted before blank lines are skipped, so the number in a message, and the one kept in
        // the row, is the line an editor shows.
        ++lineNumber;
        line = trim(line);
        if (line.empty())
            continue;
        // The same header the command line takes, so that a plan file
        // works in both.
        if (first && cli::IsPlanHeader(line)) {
            first = false;
            continue;
        }
        // Cleared by the first line that is not blank, whatever it holds; header words further
        // down are therefore checked as a row and refused.
        first = false;
        const std::string where = "第 " + std::to_string(lineNumber) + " 行";
        const size_t comma = line.find(',');
        // Without a comma, substr up to npos takes the whole line, so "5" is a channel alone.
        // ",888888" leaves the channel empty and "5," the password; the row then keeps no value
        // for that field.
        const std::string_view channelText = trim(line.substr(0, comma));
        const std::string_view passwordText =
            comma == std::string_view::npos ? std::string_view() : trim(line.substr(comma + 1));
        // The password part runs to the end of the line, so a second comma lands in it. Testing
        // this first gives the message about too many fields instead of one about a bad password.
        if (passwordText.find(',') != std::string_view::npos)
            return where + "：“" + shown(line) + "”多于两项（每行：频道,密码）";
        SPlanRow row;
        // File lines count from 1, so a non-zero value marks a row as coming from a plan file;
        // PlanAllocator::Finish chooses its sort key by it.
        row.line = lineNumber;
        long long number = 0;
        if (!channelText.empty()) {
            if (!parseWhole(channelText, &number) || number < kChannelMin || number > kChannelMax)
                return where + "：频道“" + shown(channelText) + "”不是 " +
                       rangeWords(kChannelMin, kChannelMax) + " 之间的整数";
            row.channel = static_cast<int>(number);
        }
        if (!passwordText.empty()) {
            if (!parseWhole(passwordText, &number) || number < kPasswordMin ||
                number > kPasswordMax)
                return where + "：密码“" + shown(passwordText) + "”不是 " +
                       rangeWords(kPasswordMin, kPasswordMax) + " 之间的整数";
            row.password = static_cast<int>(number);
        }
        rows.push_back(row);
    }
    // A file holding just a header or blank lines ends up here too. Accepting it would give an
    // allocator that is used up before the first station.
    if (rows.empty())
        return "文件中没有任何一行计划";
    *out = std::move(rows);
    return "";
}

// A start below the allowed range is lifted to the minimum, and one above it gives no rows. From
// 88 with 89 skipped, the rows are 88 and 90. Their line stays 0, so they are ordered by channel
// when given back.
std::vector<SPlanRow> ChannelRows(int from, const std::set<int>& skip)
{
    std::vector<SPlanRow> rows;
    for (int channel = std::max(from, kChannelMin); channel <= kChannelMax; ++channel) {
        if (!skip.count(channel)) {
            SPlanRow row;
            row.channel = channel;
            rows.push_back(row);
        }
    }
    return rows;
}

// Walks the same range as ChannelRows and so names the channel its first row would carry.
std::optional<int> NextChannel(int from, const std::set<int>& skip)
{
    for (int channel = std::max(from, kChannelMin); channel <= kChannelMax; ++channel) {
        if (!skip.count(channel))
            return channel;
    }
    return std::nullopt;
}

// The comma is written with the password, so a password alone gives ",888888" and the worker can
// tell it from a channel. The line end is not part of the result.
std::string PlanLine(const SPlanRow& row)
{
    std::string line = row.channel ? std::to_string(*row.channel) : std::string();
    if (row.password)
        line += "," + std::to_string(*row.password);
    return line;
}

// The flag is set even for an empty list: such an allocator is used up from the start, while a
// default-constructed one never runs out.
PlanAllocator::PlanAllocator(std::vector<SPlanRow> rows) : m_withRows(true), m_free(std::move(rows))
{
}

std::optional<SPlanRow> PlanAllocator::Take(const std::string& port)
{
    // Nothing is recorded as held in this mode, so Finish finds nothing to do and the used count
    // stays 0.
    if (!m_withRows)
        return SPlanRow{};
    // Asking twice for the same station must not cost a second row, so the held one is handed out
    // again until Finish is called.
    if (const auto held = m_held.find(port); held != m_held.end())
        return held->second;
    if (m_free.empty())
        return std::nullopt;
    SPlanRow row = m_free.front();
    m_free.erase(m_free.begin());
    m_held[port] = row;
    return row;
}

void PlanAllocator::Finish(const std::string& port, bool green)
{
    // A port that holds nothing is ignored. OnWorkerEnded relies on this: it calls Finish after
    // every worker, also when the station's result has already settled the row.
    const auto held = m_held.find(port);
    if (held == m_held.end())
        return;
    if (green) {
        ++m_used;
    } else {
        // Given back in plan order, so that the channels stay consecutive
        // on the stations that ended green.
        const auto before = std::find_if(m_free.begin(), m_free.end(), [&](const SPlanRow& row) {
            // Finds the first free row that belongs after the returned one, by file line or, for
            // generated rows, by channel. With 7 and 8 free and 5 coming back, the search stops at
            // 7 and the list becomes 5, 7, 8. If none is later, the row goes to the end.
            return held->second.line ? row.line > held->second.line
                                     : row.channel.value_or(0) > held->second.channel.value_or(0);
        });
        // Copies the row out of the map entry, so it must happen before that entry is erased.
        m_free.insert(before, held->second);
    }
    m_held.erase(held);
}

std::optional<SPlanRow> PlanAllocator::Held(const std::string& port) const
{
    const auto held = m_held.find(port);
    if (held == m_held.end())
        return std::nullopt;
    return held->second;
}

std::optional<SPlanRow> PlanAllocator::NextFree() const
{
    if (!m_withRows || m_free.empty())
        return std::nullopt;
    return m_free.front();
}

// Rows used up by green stations are no longer included, and rows that set just a password add
// nothing.
std::set<int> PlanAllocator::Channels() const
{
    std::set<int> channels;
    for (const SPlanRow& row : m_free) {
        if (row.channel)
            channels.insert(*row.channel);
    }
    for (const auto& [port, row] : m_held) {
        if (row.channel)
            channels.insert(*row.channel);
    }
    return channels;
}

// False while a row is held, because a failing station may still give it back, and false without
// overrides. An empty free list alone therefore does not mean that the plan is finished.
bool PlanAllocator::UsedUp() const
{
    return m_withRows && m_free.empty() && m_held.empty();
}

int PlanAllocator::RowsLeft() const
{
    return static_cast<int>(m_free.size() + m_held.size());
}

// ---- Events ----------------------------------------------------------------

SWorkerEvent ParseWorkerEvent(std::string_view line)
{
    SWorkerEvent event;
    event.raw = std::string(trim(line));
    // The last argument turns parse errors into a discarded value instead of an exception. The
    // tests that follow depend on their order: "event" may be indexed on this const object only
    // once it is known to be an object that contains the key.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object() || !object.contains("event") ||
        !object["event"].is_string()) {
        event.kind = EWorkerEvent::kNotJson;
        return event;
    }
    event.name = object["event"].get<std::string>();
    static const std::map<std::string, EWorkerEvent> kinds = {
        {"open", EWorkerEvent::kOpen},
        {"station", EWorkerEvent::kStation},
        {"login", EWorkerEvent::kLogin},
        {"step", EWorkerEvent::kStep},
        {"read", EWorkerEvent::kRead},
        {"plan-wanted", EWorkerEvent::kPlanWanted},
        {"written", EWorkerEvent::kWritten},
        {"verify", EWorkerEvent::kVerify},
        {"result", EWorkerEvent::kResult},
        {"waiting", EWorkerEvent::kWaiting},
        {"port-lost", EWorkerEvent::kPortLost},
        {"error", EWorkerEvent::kError},
        {"end", EWorkerEvent::kEnd},
    };
    const auto kind = kinds.find(event.name);
    // An unknown name still has its fields filled in below; it is OnLine that ignores the event.
    event.kind = kind != kinds.end() ? kind->second : EWorkerEvent::kUnknown;
    event.time = value<std::string>(object, "time", "");
    event.station = value<int>(object, "station", 0);
    event.port = value<std::string>(object, "port", "");
    event.family = value<std::string>(object, "family", "");
    event.version = value<int>(object, "version", 0);
    event.dialogue = value<std::string>(object, "dialogue", "");
    event.step = value<int>(object, "step", 0);
    event.steps = value<int>(object, "steps", 0);
    event.setting = value<std::string>(object, "setting", "");
    event.ok = value<bool>(object, "ok", false);
    // Read by hand rather than through value, because null or a missing key must stay empty: it
    // means that the station got no channel, which a fallback number could not express.
    if (const auto channel = object.find("channel");
        channel != object.end() && channel->is_number_integer())
        event.channel = static_cast<int>(channel->get<long long>());
    event.cause = value<std::string>(object, "cause", "");
    event.message = value<std::string>(object, "message", "");
    event.partlyWritten = value<bool>(object, "partlyWritten", false);
    event.reason = value<std::string>(object, "reason", "");
    event.served = value<int>(object, "served", 0);
    event.failed = value<int>(object, "failed", 0);
    if (const auto changes = object.find("changes");
        changes != object.end() && changes->is_array()) {
        // Set for an empty array too, which keeps "nothing was changed" apart from "the worker did
        // not say".
        event.hasChanges = true;
        for (const nlohmann::json& change : *changes) {
            if (!change.is_object())
                continue;
            event.changes.push_back({value<std::string>(change, "setting", ""),
                                     value<long long>(change, "before", 0),
                                     value<long long>(change, "after", 0)});
        }
    }
    if (const auto differences = object.find("differences");
        differences != object.end() && differences->is_array()) {
        for (const nlohmann::json& difference : *differences) {
            if (!difference.is_object())
                continue;
            event.differences.push_back({value<std::string>(difference, "setting", ""),
                                         value<long long>(difference, "written", 0),
                                         value<long long>(difference, "read", 0)});
        }
    }
    return event;
}

// ---- Words -----------------------------------------------------------------

std::string ChangesWords(const std::vector<SSettingChange>& changes)
{
    std::string words;
    for (const SSettingChange& change : changes) {
        if (!words.empty())
            words += ", ";
        words += SettingWords(change.setting) + " " + std::to_string(change.before) + "→" +
                 std::to_string(change.after);
    }
    // Never returns an empty string. Once an SPortRun's changes are filled, non-empty text
    // therefore means the worker reported its writing, even if no value differed; the result
    // handling in OnLine depends on that.
    return words.empty() ? "无改动" : words;
}

// Passing takes both the flag and an empty list, so an ok that arrives with differences is still
// shown as a mismatch. A failure without details gets the bare word, not a count of 0.
std::string VerifyWords(bool ok, const std::vector<SVerifyDifference>& differences)
{
    if (ok && differences.empty())
        return "通过";
    // The count first: a narrow column still says how bad it is.
    std::string words = "不一致 " + std::to_string(differences.size()) + " 项：";
    for (size_t k = 0; k < differences.size(); ++k) {
        const SVerifyDifference& difference = differences[k];
        if (k > 0)
            words += "; ";
        words += SettingWords(difference.setting) + " 写入 " + std::to_string(difference.written) +
                 "，读回 " + std::to_string(difference.read);
    }
    return differences.empty() ? "不一致" : words;
}

// ChannelsGivenInLog searches for the channel and success wording built here, punctuation
// included, so a change to either has to be made in both. An absent value is written as "-", which
// that search does not take for a number.
std::string ResultLogLine(const SResultRow& row)
{
    std::string line = "批量配置 " + row.port + "：" +
                       (row.family.empty() ? std::string("型号未知") : row.family) + " " +
                       (row.version > 0 ? std::to_string(row.version) : std::string("-")) +
                       "，频道 " + (row.channel ? std::to_string(*row.channel) : std::string("-")) +
                       "，" + (row.ok ? std::string("成功") : "失败（" + row.failure + "）");
    line += "；修改：" + (row.changes.empty() ? std::string("-") : row.changes);
    line += "；校验：" + (row.verify.empty() ? std::string("-") : row.verify);
    return line;
}

std::set<int> ChannelsGivenInLog(std::string_view logText)
{
    // Only the shape ResultLogLine writes counts: "]: 批量配置 PORT：…，频道 N，成功；".
    static constexpr std::string_view kStart = "]: 批量配置 ";
    static constexpr std::string_view kChannel = "，频道 ";
    static constexpr std::string_view kGreen = "，成功；";
    std::set<int> channels;
    for (std::string_view line : splitLines(logText)) {
        const size_t start = line.find(kStart);
        if (start == std::string_view::npos)
            continue;
        const size_t portEnd = line.find("：", start + kStart.size());
        if (portEnd == std::string_view::npos)
            continue;
        // Searching from the colon after the port finds the station's own channel, which comes
        // before the list of changes. In "，频道 21，成功；修改：频道 12→21" the digits read are 21, not the
        // old 12.
        const size_t at = line.find(kChannel, portEnd);
        if (at == std::string_view::npos)
            continue;
        size_t end = at + kChannel.size();
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        long long channel = 0;
        // The success words must follow the digits directly. A red station, or one whose channel
        // is "-", fails here and does not count as having been given a channel.
        if (!parseWhole(line.substr(at + kChannel.size(), end - at - kChannel.size()), &channel) ||
            line.substr(end, kGreen.size()) != kGreen)
            continue;
        if (channel >= kChannelMin && channel <= kChannelMax)
            channels.insert(static_cast<int>(channel));
    }
    return channels;
}

// Relies on the set being sorted to find runs of neighbours: 5, 6, 7, 20 becomes "5-7,20".
// ParseChannelSkip reads the result back to the same set, an empty one included.
std::string ChannelListText(const std::set<int>& channels)
{
    std::string text;
    for (auto at = channels.begin(); at != channels.end();) {
        const int first = *at;
        int last = first;
        // The inner loop advances the same iterator as the outer one, which is why the outer loop
        // has no step of its own.
        for (++at; at != channels.end() && *at == last + 1; ++at)
            last = *at;
        if (!text.empty())
            text += ',';
        text += std::to_string(first);
        // Two in a row read better as "5,6" than as a range.
        if (last == first + 1)
            text += "," + std::to_string(last);
        else if (last > first)
            text += "-" + std::to_string(last);
    }
    return text;
}

// The choice rests on whether writing had begun, since from then on the station may hold a mix of
// old and new values and must not be reported as unwritten.
std::string CrashWords(bool writeBegun, bool stopping)
{
    if (stopping)
        return writeBegun ? "工作进程没有按时停止，已被强制结束，基站可能只写入了一部分，请重新配置"
                            "这台基站"
                          : "工作进程没有按时停止，已被强制结束，这台基站未写入";
    return writeBegun ? "工作进程意外退出，基站可能只写入了一部分，请重新配置这台基站"
                      : "工作进程意外退出，这台基站未写入，请重新配置";
}

std::string ResultsCsv(const std::vector<SResultRow>& rows)
{
    // Quotes a field when it needs it and doubles the quotes inside, so a"b becomes "a""b". Lists
    // of several changes are joined with ", " and so depend on this to stay in one cell.
    const auto field = [](const std::string& text) {
        if (text.find_first_of(",\"\r\n") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"')
                quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    };
    std::string csv = "\xEF\xBB\xBF";
    // 批次 first: the table keeps the rows of every run of the session.
    csv += "批次,时间,端口,型号,固件版本,频道,修改内容,校验,结果,失败原因\r\n";
    for (const SResultRow& row : rows) {
        // The order must match the ten names in the header above. Unknown versions and channels
        // become empty cells, not 0.
        const std::string cells[] = {
            std::to_string(row.run),
            row.time,
            row.port,
            row.family,
            row.version > 0 ? std::to_string(row.version) : std::string(),
            row.channel ? std::to_string(*row.channel) : std::string(),
            row.changes,
            row.verify,
            row.ok ? "成功" : "失败",
            row.failure,
        };
        for (size_t k = 0; k < std::size(cells); ++k) {
            if (k > 0)
                csv += ',';
            csv += field(cells[k]);
        }
        csv += "\r\n";
    }
    return csv;
}

// ---- The run ---------------------------------------------------------------

ProductionRun::ProductionRun(std::vector<std::string> ports, PlanAllocator plan, int runNumber)
    : m_portNames(std::move(ports)), m_plan(std::move(plan)), m_runNumber(runNumber)
{
    // Creates an idle entry for each port up front, so its state can be read before its worker
    // starts.
    for (const std::string& name : m_portNames)
        m_ports[name];
}

// Creates the entry if the name is new. References into a std::map survive later insertions, so
// callers may keep one while other ports are looked up.
SPortRun& ProductionRun::port(const std::string& name)
{
    return m_ports[name];
}

// The const lookup must not add entries, so an unknown name gets a shared idle default instead.
const SPortRun& ProductionRun::Port(const std::string& name) const
{
    static const SPortRun none;
    const auto found = m_ports.find(name);
    return found != m_ports.end() ? found->second : none;
}

void ProductionRun::WorkerStarted(const std::string& name)
{
    // Clears what belonged to the previous process but keeps crashesInRow and the last result.
    // Resetting the count here would let a worker that crashes at every start be restarted without
    // end.
    SPortRun& run = port(name);
    run.state = EPortRun::kStarting;
    run.status = "正在打开端口";
    run.sawEnd = false;
    run.inputClosed = false;
    run.finishing = false;
    run.planPending = false;
    run.inStation = false;
    run.writeBegun = false;
}

// Copies the port's current station into a row, then clears it. With inStation off, a worker that
// ends later does not add a second row for the same station. The index is returned rather than a
// reference, because m_rows may move its elements as it grows.
size_t ProductionRun::addRow(const std::string& portName, SPortRun& run, bool ok,
                             std::optional<int> channel, const std::string& failure,
                             const std::string& time)
{
    SResultRow row;
    row.run = m_runNumber;
    row.time = time;
    row.port = portName;
    row.family = run.family;
    row.version = run.version;
    row.channel = channel;
    row.changes = run.changes;
    row.verify = run.verify;
    row.ok = ok;
    row.failure = failure;
    m_rows.push_back(row);
    run.lastOk = ok;
    run.lastChannel = channel;
    run.lastResult = ok ? "上一台：成功" + (channel ? "，频道 " + std::to_string(*channel) : "")
                        : "上一台：失败，" + failure;
    run.inStation = false;
    run.writeBegun = false;
    run.changes.clear();
    run.verify.clear();
    return m_rows.size() - 1;
}

void ProductionRun::answerPlan(const std::string& name, SReaction* reaction)
{
    SPortRun& run = port(name);
    if (run.inputClosed)
        return;
    if (run.finishing) {
        // The worker stops at once when it waits for a row: none is sent.
        run.planPending = false;
        return;
    }
    // Taken before asking whether the plan is used up, because a row this port already holds must
    // still be sent again. Without overrides this succeeds with an empty row, and the worker gets
    // an empty line as its go-ahead.
    if (std::optional<SPlanRow> row = m_plan.Take(name)) {
        run.planPending = false;
        reaction->commands.push_back({SWorkerCommand::kSendLine, name, PlanLine(*row)});
        if (row->channel)
            run.status = "正在写入，频道 " + std::to_string(*row->channel);
        return;
    }
    if (m_plan.UsedUp()) {
        run.planPending = false;
        // Marks the worker's stdin as finished, so no later path sends it a line or closes it a
        // second time.
        run.inputClosed = true;
        run.status = "计划已用完，正在结束";
        reaction->commands.push_back({SWorkerCommand::kCloseInput, name, {}});
        return;
    }
    // Every row left is held by a station on another port: if one fails, its
    // row comes back and goes to this station.
    run.planPending = true;
    run.status = "等待其他端口退回频道";
}

void ProductionRun::answerWaitingPorts(SReaction* reaction)
{
    // Ports are served in the order of the run, so when one row comes back and several wait, the
    // first of them gets it and the others stay pending.
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        if (run.planPending)
            answerPlan(name, reaction);
    }
    if (!m_plan.UsedUp())
        return;
    // Nothing is left for any station: workers that hold no station stop now
    // rather than log in to one they cannot give a row.
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        const bool running = run.state != EPortRun::kIdle && run.state != EPortRun::kEnded &&
                             run.state != EPortRun::kGaveUp && run.state != EPortRun::kCrashed;
        // Skips workers already told to stop, including those that answerPlan closed in the loop
        // above. A worker between stations would otherwise detect and log in to another one for
        // nothing.
        if (running && !run.inputClosed && !m_plan.Held(name)) {
            run.inputClosed = true;
            run.status = "计划已用完，正在结束";
            reaction->commands.push_back({SWorkerCommand::kCloseInput, name, {}});
        }
    }
}

SReaction ProductionRun::OnLine(const std::string& name, std::string_view line)
{
    SReaction reaction;
    if (trim(line).empty())
        return reaction;
    const SWorkerEvent event = ParseWorkerEvent(line);
    SPortRun& run = port(name);
    switch (event.kind) {
    case EWorkerEvent::kNotJson:
        // Passed on for display alone: the port's state and its held row stay as they are, so
        // stray output does not disturb the station being served.
        reaction.problem = "工作进程输出了无法识别的内容：" + shown(event.raw, 120);
        break;
    case EWorkerEvent::kUnknown:
        break;
    case EWorkerEvent::kOpen:
    case EWorkerEvent::kWaiting:
        run.state = EPortRun::kWaiting;
        // Short enough for the status column; the last result's details are
        // in the results table.
        if (event.kind == EWorkerEvent::kOpen || run.lastResult.empty())
            run.status = "等待基站开机";
        else
            // The channel goes on the station's label before it is put away.
            run.status = !run.lastOk ? "失败，请换下一台基站"
                         : run.lastChannel
                             ? "成功（频道 " + std::to_string(*run.lastChannel) + "），请换下一台"
                             : "成功，请换下一台基站";
        break;
    case EWorkerEvent::kStation:
        run.state = EPortRun::kBusy;
        // From here until a result is booked, the end of the process counts as a failed station;
        // see OnWorkerEnded.
        run.inStation = true;
        run.writeBegun = false;
        run.family = event.family;
        run.version = event.version;
        run.changes.clear();
        run.verify.clear();
        run.status = "检测到 " + event.family + " " + std::to_string(event.version) + "，正在登录";
        break;
    case EWorkerEvent::kLogin:
        run.status = "已登录，正在读取";
        break;
    case EWorkerEvent::kStep:
        // Set at the first write step rather than at the end of the writing, so that a crash in
        // between is reported as a possibly partial write.
        if (event.dialogue == "write")
            run.writeBegun = true;
        run.status = dialogueWords(event.dialogue) + "第 " + std::to_string(event.step) + "/" +
                     std::to_string(event.steps) + " 步：" + SettingWords(event.setting);
        break;
    case EWorkerEvent::kRead:
        break;
    case EWorkerEvent::kPlanWanted:
        answerPlan(name, &reaction);
        break;
    case EWorkerEvent::kWritten:
        // Set here too, so the mark does not depend on having seen a write step.
        run.writeBegun = true;
        run.changes = ChangesWords(event.changes);
        break;
    case EWorkerEvent::kVerify:
        run.verify = VerifyWords(event.ok, event.differences);
        break;
    case EWorkerEvent::kResult: {
        // The worker names the channel its station was given; null means
        // the station never got its row (a stop while it waited, a station
        // swapped before the write), so the row held for it is no channel
        // of this station's and is only given back.
        const std::optional<int> channel = event.channel;
        // A red station stopped part-way through its write-down still took
        // the steps before; the result lists them.
        if (!event.ok && event.partlyWritten && run.changes.empty() && event.hasChanges)
            run.changes = ChangesWords(event.changes);
        std::string failure;
        if (!event.ok) {
            failure = !event.message.empty() ? event.message : causeWords(event.cause);
            // The note is added unless the text already speaks of a part, so the warning reaches
            // the row without being said twice.
            if (event.partlyWritten && failure.find("部分") == std::string::npos)
                failure += "；基站可能只写入了一部分";
        }
        // Fills in when no verify event came: a mismatch if that was the cause, blank if nothing
        // was written, "未校验" if something was. It must follow the completion of run.changes above
        // and come before addRow, which copies both.
        if (run.verify.empty())
            run.verify = event.cause == "verify" ? "不一致" : (run.changes.empty() ? "" : "未校验");
        // A station served to its result, green or red, shows that the worker functions, so the
        // count of crashes starts again.
        run.crashesInRow = 0;
        // Cleared before the waiting ports are answered, or this port could be handed a row for a
        // station that is already over.
        run.planPending = false;
        reaction.finishedRow = addRow(name, run, event.ok, channel, failure, event.time);
        // Must come before answerWaitingPorts, which can hand out only what has been given back.
        // The status is set in between because that call may replace it with the words for a plan
        // that is used up.
        m_plan.Finish(name, event.ok);
        run.status = run.lastResult;
        answerWaitingPorts(&reaction);
        break;
    }
    case EWorkerEvent::kPortLost:
        run.state = EPortRun::kLost;
        run.status = "端口已断开" + (event.message.empty() ? "" : "（" + event.message + "）") +
                     "，正在等待端口重新出现";
        break;
    case EWorkerEvent::kError: {
        // The command line's advice on its own commands means nothing to
        // someone at the window.
        std::string message = event.message;
        // Takes the last opening bracket and cuts there only if the program's name follows, so
        // other bracketed details in the message stay.
        const size_t advice = message.rfind(" (");
        if (advice != std::string::npos && message.find("qlxbs-cli", advice) != std::string::npos)
            message.erase(advice);
        run.status = "出错：" + (message.empty() ? causeWords(event.cause) : message);
        // Kept so that the end event, which may follow with the bare reason "error", can show this
        // text again instead of a general one.
        run.lastResult = run.status;
        break;
    }
    case EWorkerEvent::kEnd:
        // Tells OnWorkerEnded that the process closed in an orderly way. A row still held is not
        // released here but when the process has ended.
        run.sawEnd = true;
        run.state = EPortRun::kEnded;
        if (event.reason == "plan-used-up")
            run.status = "计划已用完，已结束";
        else if (event.reason == "error")
            run.status = run.lastResult.rfind("出错", 0) == 0 ? run.lastResult : "出错结束";
        else if (m_plan.UsedUp())
            run.status = "计划已用完，已结束";
        else
            run.status = "已停止";
        break;
    }
    return reaction;
}

SReaction ProductionRun::OnWorkerEnded(const std::string& name, bool stopping,
                                       const std::string& time)
{
    SReaction reaction;
    SPortRun& run = port(name);
    // Cleared first, so the call at the end of this method does not send a row to a process that
    // is gone.
    run.planPending = false;
    if (!run.sawEnd) {
        // The worker never said how its station ended: whatever it was doing
        // may have stopped in the middle of the write-down.
        if (run.inStation) {
            // No result named a channel, so it is taken from the held row. This has to happen
            // before Finish gives that row back.
            std::optional<int> channel;
            if (const std::optional<SPlanRow> held = m_plan.Held(name))
                channel = held->channel;
            reaction.finishedRow =
                addRow(name, run, false, channel, CrashWords(run.writeBegun, stopping), time);
        }
        ++run.crashesInRow;
        if (stopping) {
            run.state = EPortRun::kEnded;
            run.status = "已停止（工作进程被强制结束）";
        } else if (run.crashesInRow >= kMaxCrashesInRow) {
            run.state = EPortRun::kGaveUp;
            run.status =
                "工作进程连续 " + std::to_string(run.crashesInRow) + " 次意外退出，已放弃该端口";
        } else {
            run.state = EPortRun::kCrashed;
            run.status = "工作进程意外退出，稍后重新启动";
        }
    } else {
        run.state = EPortRun::kEnded;
    }
    // Any row still held returns as not green, whether the worker crashed or ended normally, and
    // answerWaitingPorts may then pass it to another port.
    m_plan.Finish(name, false);
    run.inStation = false;
    answerWaitingPorts(&reaction);
    return reaction;
}

void ProductionRun::WorkerCouldNotStart(const std::string& name, const std::string& why)
{
    SPortRun& run = port(name);
    // Ended rather than crashed, because ShouldRestart answers yes to kCrashed alone.
    run.state = EPortRun::kEnded;
    run.status = why;
    run.planPending = false;
    m_plan.Finish(name, false);
}

bool ProductionRun::ShouldRestart(const std::string& name) const
{
    return Port(name).state == EPortRun::kCrashed;
}

SReaction ProductionRun::FinishThenStop()
{
    SReaction reaction;
    for (const std::string& name : m_portNames) {
        SPortRun& run = port(name);
        const bool running = run.state != EPortRun::kIdle && run.state != EPortRun::kEnded &&
                             run.state != EPortRun::kGaveUp && run.state != EPortRun::kCrashed;
        // A closed stdin can take no further line, and a second request to finish would add
        // nothing.
        if (!running || run.inputClosed || run.finishing)
            continue;
        run.finishing = true;
        // The port no longer waits for a row, so one that comes back later goes to another port or
        // stays free. A row already sent remains held until the station's result or the end of the
        // worker.
        run.planPending = false;
        if (run.inStation && run.writeBegun)
            run.status = "正在完成这台基站，完成后停止";
        else
            run.status = "正在停止";
        reaction.commands.push_back({SWorkerCommand::kSendLine, name, kFinishLine});
    }
    return reaction;
}

std::optional<int> ProductionRun::HighestGreenChannel() const
{
    std::optional<int> highest;
    for (const SResultRow& row : m_rows) {
        // Green rows without a channel are passed over, so the answer stays empty when just
        // passwords were set or nothing succeeded.
        if (row.ok && row.channel && (!highest || *row.channel > *highest))
            highest = row.channel;
    }
    return highest;
}

std::string ProductionRun::Summary() const
{
    int green = 0;
    for (const SResultRow& row : m_rows)
        green += row.ok ? 1 : 0;
    std::string words = "已完成 " + std::to_string(m_rows.size()) + " 台：成功 " +
                        std::to_string(green) + " 台，失败 " +
                        std::to_string(m_rows.size() - green) + " 台";
    // Left out when the run has no overrides, where nothing is counted down. The remaining rows
    // include those held by stations still being served.
    if (m_plan.HasRows())
        words += m_plan.UsedUp() ? "；计划已用完"
                                 : "；计划剩余 " + std::to_string(m_plan.RowsLeft()) + " 行";
    return words;
}

} // namespace qlx::ui
