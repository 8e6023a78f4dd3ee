// What 开始 checks and asks before a run, the run's start and the worker's
// command line: the production page model's part that reads the profile,
// the plan file and the day's log.
#include "pages/production_page_model.h"

#include "diag/log.h"
#include "diag/program_folder.h"
#include "pages/problem_words.h"
#include "platform/platform.h"
#include "protocol/settings_table.h"
#include "station_profile/channels.h"
#include "station_profile/plan.h"
#include "station_profile/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qlx::pages
{
namespace
{

// Both separators count on either system: "C:\job/a.json" gives "a.json". A path without one comes
// back whole, and one that ends in a separator gives an empty name.
std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // A character that is not blank exists here, so the backward search cannot fail. For "  a b "
    // first is 2 and the last is 4, giving length 3, "a b"; blanks inside stay.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Makes the path independent of the working directory and folds "." and ".." by text alone,
// without asking the disk: "jobs/../a.json" under /home becomes /home/a.json. When the system
// cannot tell the absolute path, the text is returned as it came.
std::string Absolute(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
    if (error)
        return path;
    const std::u8string text = absolute.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

SProductionMessage Warning(std::string text)
{
    SProductionMessage message;
    message.text = std::move(text);
    return message;
}

// Far more than 89 stations' rows: a bigger file is not a plan.
constexpr long kPlanFileMax = 1 << 20;

// Reads up to kPlanFileMax bytes of `path`; false with the system's words.
bool ReadPlanFile(const std::string& path, std::string* text, std::string* why)
{
    // Appends to `text`, so the caller passes an empty string. `why` is written only on failure,
    // and errno has to be read right after the open, before another call can change it.
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    char chunk[8192];
    size_t got = 0;
    // The size is tested before each read, so a huge file costs at most one chunk beyond the
    // limit. After a short read the sum may overshoot: 1048575 bytes plus a full chunk of 8192 is
    // cut back to 1048576 below.
    while (text->size() < static_cast<size_t>(kPlanFileMax) &&
           (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, got);
    // The error flag belongs to the stream and must be read before fclose. A read that returns 0
    // ends the loop at the end of the file and on an error alike; only this flag tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *why = std::strerror(EIO);
        return false;
    }
    if (text->size() > static_cast<size_t>(kPlanFileMax))
        text->resize(kPlanFileMax);
    return true;
}

} // namespace

std::optional<SProductionMessage> ProductionPageModel::ProfileChosen(const std::string& path)
{
    // The path is kept even when the file turns out bad, so the field and the model agree. The
    // loaded profile is dropped: CheckStart loads it again, since the file may have been edited in
    // between.
    m_profilePath = path;
    profile::SProfile loaded;
    const profile::SProblem problem = profile::LoadProfile(path, &loaded);
    if (problem.Ok())
        return std::nullopt;
    return Warning("配置文件 " + FileName(path) + " 不能使用：\n\n" + ProfileProblemWords(problem));
}

namespace
{

// The plan file's rows, or what keeps it from use; `refused` follows "有错误"
// (at 开始: "，未开始").
std::optional<SProductionMessage> ReadPlan(const std::string& path, const std::string& refused,
                                           std::vector<profile::SPlanRow>* rows)
{
    std::string text;
    std::string why;
    // An unreadable file is named by its full path, because the place may be what is wrong; a file
    // with faulty rows is named by its short name, followed by the parser's problem.
    if (!ReadPlanFile(path, &text, &why))
        return Warning("计划文件 " + path + " 无法读取：" + why);
    const profile::SProblem problem = profile::ParsePlanText(text, rows);
    if (!problem.Ok())
        return Warning("计划文件 " + FileName(path) + " 有错误" + refused + "：\n\n" +
                       PlanProblemWords(problem));
    return std::nullopt;
}

// "频道 21：第 3、6 行"; past `kLinesShown` lines "第 2、3、…、9 等 40 行".
std::string ClashWords(const profile::SChannelClash& clash)
{
    constexpr size_t kLinesShown = 8;
    std::string words = "频道 " + std::to_string(clash.channel) + "：第 ";
    for (size_t k = 0; k < clash.lines.size() && k < kLinesShown; ++k)
        words += (k == 0 ? "" : "、") + std::to_string(clash.lines[k]);
    // The number after "等" is the total, not the rest: 40 lines show the first 8 and then "等 40
    // 行". Exactly 8 lines are listed in full and take the plain ending.
    if (clash.lines.size() > kLinesShown)
        return words + " 等 " + std::to_string(clash.lines.size()) + " 行";
    return words + " 行";
}

// The question about a plan that gives one channel to more than one
// station; a long list is cut so that the box fits on the screen.
SProductionQuestion SharedChannelsQuestion(const std::string& file,
                                           const std::vector<profile::SChannelClash>& clashes,
                                           std::optional<int> profileChannel)
{
    constexpr size_t kClashesShown = 6;
    SProductionQuestion question;
    question.text = "计划文件 " + file + " 会让多台基站使用同一频道：\n";
    bool fromEmptyField = false;
    // Runs through all the clashes although only the first 6 are listed: the note about empty
    // channel fields must also appear when the clash that needs it was cut. With 8 clashes, 6 are
    // listed and "另有 2 个频道" follows.
    for (size_t k = 0; k < clashes.size(); ++k) {
        fromEmptyField = fromEmptyField || clashes[k].fromEmptyField;
        if (k < kClashesShown)
            question.text += "\n" + ClashWords(clashes[k]);
    }
    if (clashes.size() > kClashesShown)
        question.text += "\n另有 " + std::to_string(clashes.size() - kClashesShown) + " 个频道";
    if (fromEmptyField && profileChannel)
        question.text +=
            "\n\n频道一栏为空的行使用配置文件中的频道 " + std::to_string(*profileChannel) + "。";
    question.text += "\n\n两台基站用同一频道会互相干扰。可改好计划文件后再开始。仍要开始吗？";
    // The order matters: PrepareStart takes index 0 as consent. The question's default and escape
    // index stay 1, so Enter or Escape lands on "不开始".
    question.buttons = {"仍然开始", "不开始"};
    return question;
}

} // namespace

std::optional<SProductionMessage> ProductionPageModel::PlanChosen(const std::string& path)
{
    m_planPath = path;
    std::vector<profile::SPlanRow> rows;
    // The rows are thrown away; only the problem counts here. The empty second argument leaves out
    // "，未开始", since nothing was about to start.
    return ReadPlan(Trimmed(path), "", &rows);
}

// Fills `plan` for one of three cases: rows made from the start channel and skip list, rows read
// from the file, or an empty allocator when nothing is overridden. Only the plan file case writes
// `clashes`, so the caller passes an empty vector. On a refusal `plan` is left untouched.
std::optional<SProductionMessage>
ProductionPageModel::BuildPlan(std::optional<int> profileChannel, profile::CPlanAllocator* plan,
                               std::vector<profile::SChannelClash>* clashes) const
{
    if (m_override == EOverride::kChannels) {
        std::set<int> skip;
        const std::string problem = ReadSkipField(m_skipText, &skip);
        if (!problem.empty()) {
            SProductionMessage message = Warning(problem + "。");
            // Lets the window put the focus on the skip list, the one field this refusal is about.
            message.focusSkip = true;
            return message;
        }
        // With start 5 and a skip list that covers everything from 5 up, no row is left; that is
        // refused here, before a run could begin with nothing to give.
        std::vector<profile::SPlanRow> rows = profile::ChannelRows(m_channelStart, skip);
        if (rows.empty())
            return Warning("从频道 " + std::to_string(m_channelStart) +
                           " 起没有可分配的频道（都在跳过列表中）。");
        *plan = profile::CPlanAllocator(std::move(rows));
        return std::nullopt;
    }
    if (m_override == EOverride::kPlan) {
        const std::string path = Trimmed(m_planPath);
        if (path.empty())
            return Warning("请先选择计划文件。");
        std::vector<profile::SPlanRow> rows;
        // Clashes have to be computed while empty channel fields are still empty. Once the loop
        // below has filled them from the profile, they could not be told from typed ones, and the
        // question's note on empty fields would be lost.
        if (std::optional<SProductionMessage> problem = ReadPlan(path, "，未开始", &rows))
            return problem;
        *clashes = profile::ChannelClashes(rows, profileChannel);
        // A row without a channel gives the profile's: written into the row,
        // so that the port's status, a crashed worker's row and the checks
        // below know the station's channel. The worker writes the same.
        for (profile::SPlanRow& row : rows) {
            if (!row.channel)
                row.channel = profileChannel;
        }
        *plan = profile::CPlanAllocator(std::move(rows));
        return std::nullopt;
    }
    *plan = profile::CPlanAllocator();
    return std::nullopt;
}

// Stops at the first refusal, in the order profile, ports, overrides. The profile has to come
// first because its channel fills the plan's empty fields. The two questions are only collected
// here; PrepareStart asks them. Being const, it changes nothing in the model, so a declined start
// needs no undoing.
SStartCheck ProductionPageModel::CheckStart(const std::string& heldPath) const
{
    SStartCheck check;
    const std::string profilePath = Trimmed(m_profilePath);
    if (profilePath.empty()) {
        check.refusal = Warning("请先选择配置文件。");
        return check;
    }
    profile::SProfile loaded;
    const profile::SProblem problem = profile::LoadProfile(profilePath, &loaded);
    if (!problem.Ok()) {
        check.refusal = Warning("配置文件 " + FileName(profilePath) + " 不能使用，未开始。\n\n" +
                                ProfileProblemWords(problem));
        return check;
    }

    SStartPlan start;
    const std::string held = DevicePath(heldPath);
    for (const SPortChoice& entry : m_ports) {
        if (!entry.checked)
            continue;
        // Both sides go through DevicePath, so a link and the device it points to count as the
        // same port. Only checked ports reach this test; an unchecked port may stay open on the
        // settings page.
        if (!held.empty() && DevicePath(entry.info.path) == held) {
            check.refusal = Warning("端口 " + entry.info.displayName +
                                    " 正在“常规设置”页打开，不能用于批量配置。\n"
                                    "请先在“常规设置”页关闭端口，或取消勾选它。");
            return check;
        }
        // The run names a port by its short name, unless two share one.
        std::string name = entry.info.comName.empty() ? entry.info.path : entry.info.comName;
        // Names must differ because StartRun uses them as keys of m_paths, where a second equal
        // name would overwrite the first one's path. When two ports are both called "ttyS1", the
        // first keeps that name and the second goes by its device path.
        for (const std::string& taken : start.names) {
            if (taken == name)
                name = entry.info.path;
        }
        start.names.push_back(name);
        start.paths.push_back(entry.info.path);
    }
    if (start.names.empty()) {
        check.refusal = Warning("请至少勾选一个端口。");
        return check;
    }
    const profile::SAssignment* channelSet =
        profile::LastChangeOf(loaded.assignments, ESetting::kChannel);
    // No value when the profile sets no channel; plan rows with an empty field then stay without
    // one.
    const std::optional<int> profileChannel =
        channelSet != nullptr ? std::optional<int>(channelSet->value) : std::nullopt;
    std::vector<profile::SChannelClash> clashes;
    if (std::optional<SProductionMessage> refusal =
            BuildPlan(profileChannel, &start.plan, &clashes)) {
        check.refusal = std::move(refusal);
        return check;
    }
    // Asked, not refused: a plan may mean it (stations for two sites), and
    // the default does not start.
    if (!clashes.empty())
        start.sharedChannels =
            SharedChannelsQuestion(FileName(Trimmed(m_planPath)), clashes, profileChannel);

    // Two stations on one channel talk over each other at the event: the
    // channels that went into stations earlier today (green, or red after
    // their write-down began) are asked about, and the default does not
    // start.
    const std::set<int> channels = start.plan.Channels();
    if (!channels.empty()) {
        // The log is read only when the plan names channels. The question lists the overlap alone:
        // a plan with 5, 6 and 7 against a log with 6 and 9 asks about 6.
        const std::set<int> given = ChannelsGivenInLog(LogFileText());
        std::set<int> again;
        for (int channel : channels) {
            if (given.count(channel))
                again.insert(channel);
        }
        if (!again.empty()) {
            SProductionQuestion question;
            question.text = "今天已有基站写入了这些频道：" + ChannelListText(again) +
                            "（见日志文件）。本次批量配置可能再次分配它们，两台基站会用同一频道。"
                            "\n\n可把它们填入“跳过”，或改变起始频道。仍要开始吗？";
            question.buttons = {"仍然开始", "不开始"};
            start.givenToday = question;
        }
    }
    check.start = std::move(start);
    return check;
}

namespace
{

std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

// The nearest folder wins, and within a folder the first name. Each call searches afresh, so a
// program added later is found without a restart of the window.
std::string ProductionPageModel::WorkerProgram()
{
    // The Windows name first: a Windows build never finds the bare one, and
    // a Linux build never has the other.
    const char* const names[] = {"qlxbs-cli.exe", "qlxbs-cli"};
    const std::string program = ProgramFolder();
    if (!program.empty()) {
        for (const char* up : {"", "../bin/", "../../bin/", "../../../bin/"}) {
            for (const char* name : names) {
                // The three parts are joined without adding a separator, which relies on
                // ProgramFolder() ending in one.
                const std::filesystem::path candidate = PathFromUtf8(program + up + name);
                if (!IsProgramFile(candidate))
                    continue;
                std::error_code error;
                // Resolves links and the "../" steps, so the caller gets the real file. If that
                // fails, the path tidied by text alone still serves, as the file was just found.
                const std::filesystem::path canonical =
                    std::filesystem::canonical(candidate, error);
                return Utf8Of(error ? candidate.lexically_normal() : canonical);
            }
        }
    }
    // Installed elsewhere: on PATH, as a shell would find it.
    const char* path = std::getenv("PATH");
    const char listSeparator = PathListSeparator();
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    // The "<=" lets the last folder through, and setting start past the end stops the loop. "a:b"
    // gives "a" with start 2, then "b" with start 4, which is beyond size 3. An unset PATH makes
    // one empty folder, which is skipped.
    while (start <= folders.size()) {
        size_t end = folders.find(listSeparator, start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        for (const char* name : names) {
            const std::filesystem::path candidate = PathFromUtf8(folder) / name;
            if (IsProgramFile(candidate))
                return Utf8Of(candidate);
        }
    }
    return {};
}

SProductionMessage ProductionPageModel::NoWorkerProgram()
{
    SProductionMessage message;
    message.kind = SProductionMessage::kCritical;
    message.text =
        "找不到 qlxbs-cli 程序，无法开始。\n批量配置需要 qlxbs-cli 与本程序放在同一文件夹。";
    return message;
}

SStartOrder
ProductionPageModel::PrepareStart(const std::string& heldPath, const std::string& program,
                                  const std::function<int(const SProductionQuestion&)>& ask) const
{
    // After this either `refusal` or `start` is set, so the dereferences of check.start below
    // hold.
    SStartCheck check = CheckStart(heldPath);
    if (check.refusal)
        return {std::move(check.refusal), std::nullopt, {}};
    // Pointers avoid copying the questions, and they stay valid because check.start is moved out
    // only in the last return. The first answer other than 0 ends the loop, so a later question is
    // not asked, and the empty order tells the window to stay silent.
    for (const std::optional<SProductionQuestion>* question :
         {&check.start->sharedChannels, &check.start->givenToday}) {
        if (*question && ask(**question) != 0)
            return {};
    }
    // Looked for only after the questions, so an operator who declines never sees the message
    // about a missing program.
    std::string worker = program.empty() ? WorkerProgram() : program;
    if (worker.empty())
        return {NoWorkerProgram(), std::nullopt, {}};
    return {std::nullopt, std::move(check.start), std::move(worker)};
}

// Reads the override, skip list and start channel from the model again, so they must still be what
// CheckStart saw when it made `start`. It launches no process; the worker pool does that with
// WorkerArguments, which needs the profile path set here.
void ProductionPageModel::StartRun(SStartPlan start)
{
    const std::string profilePath = Trimmed(m_profilePath);
    // Kept for the whole run, so a worker that is started again gets the same profile even if the
    // field has changed since.
    m_runProfile = Absolute(profilePath);
    m_paths.clear();
    for (size_t k = 0; k < start.names.size(); ++k)
        m_paths[start.names[k]] = start.paths[k];
    // The number grows before use, so the session's first run is 1, and the log line below prints
    // the same one. The names are passed without a move because the log text and the loop at the
    // end still need them.
    m_run = std::make_unique<ProductionRun>(
        start.names, std::move(start.plan), ++m_runNumber,
        m_override == EOverride::kChannels ? ERunRows::kChannels : ERunRows::kPlanFile);
    // A stop asked for in the previous run must not carry over, or Ending() would be true from the
    // start.
    m_stopping = false;
    m_finishing = false;
    m_runByChannels = m_override == EOverride::kChannels;
    m_runSkip.clear();
    if (m_runByChannels)
        ReadSkipField(m_skipText, &m_runSkip); // checked by CheckStart

    std::string names;
    for (const std::string& name : start.names)
        names += (names.empty() ? "" : "、") + name;
    const std::string skip = Trimmed(m_skipText);
    const std::string overrides =
        m_override == EOverride::kChannels ? "频道从 " + std::to_string(m_channelStart) +
                                                 " 起，跳过 " + (skip.empty() ? "无" : skip)
        : m_override == EOverride::kPlan ? "计划文件 " + FileName(Trimmed(m_planPath))
                                         : "不覆盖";
    LogPrint(kLogInfo, "%s",
             ("批量配置开始（第 " + std::to_string(m_runNumber) + " 批）：配置 " +
              FileName(profilePath) + "，端口 " + names + "，" + overrides)
                 .c_str());
    // Marks every port's worker as started before the summary is taken, so the line under the
    // results already reflects them.
    for (const std::string& name : start.names)
        m_run->WorkerStarted(name);
    m_summary = m_run->Summary();
}

std::vector<std::string>
ProductionPageModel::WorkerArguments(const std::string& logFolder,
                                     const std::vector<std::string>& options,
                                     const std::string& path) const
{
    // The workers log into the window's own folder, so that the day's file
    // holds every station of the run.
    std::vector<std::string> arguments;
    if (!logFolder.empty())
        arguments.insert(arguments.end(), {"--log-dir", logFolder});
    arguments.insert(arguments.end(), options.begin(), options.end());
    // `options` and the log folder have to stand before "write", the port and profile after it.
    // Each value is an element of its own, so a path with spaces is not split here. The profile is
    // the one StartRun stored, hence no call before the first run.
    arguments.insert(arguments.end(), {"write", "--port", path, "--profile", m_runProfile,
                                       "--verify", "--events", "--repeat", "--plan", "-"});
    return arguments;
}

bool ProductionPageModel::ChannelStartTyped(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    const SSettingInfo& channel = SettingInfo(ESetting::kChannel);
    // strtol stops at the first character it cannot use, so "12a" leaves `end` at "a" and is
    // refused. Empty text needs its own test, as it would read as 0 with nothing left over. A
    // number too long for a long comes back as the limit and fails the range. An unchanged value
    // returns false too, so the window can skip its update.
    if (text.empty() || *end != '\0' || value < channel.minValue || value > kLastChannel ||
        value == m_channelStart)
        return false;
    m_channelStart = static_cast<int>(value);
    return true;
}

std::string ProductionPageModel::ProfileToRemember() const
{
    return Trimmed(m_profilePath);
}

} // namespace qlx::pages
