/*
 * Runs random episodes of an operator, a station and a production worker on a virtual line in
 * virtual time, and checks what the program claims against what the scripted station holds. `Go`
 * picks window or production episodes; both schedule actions in the world and run it until an end
 * time or a failure. The line's notifications go to the worker while there is one, otherwise to
 * the window, and both report back through hooks. A successful read-back records its values and
 * start-up by connection, and later set lines are judged by that record. The first failure ends
 * the run.
 */
#include "connection_sim.h"

#include "scripted_station.h"
#include "sim_production.h"
#include "sim_window.h"
#include "sim_world.h"
#include "virtual_line.h"

#include "cli/console.h"
#include "protocol/settings.h"
#include "protocol/settings_table.h"
#include "sim/sim_replies.h"
#include "station_profile/profile.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace qlx::simtest
{
namespace
{

// A dialogue that has not ended after this long hangs: the longest one, a
// write-down of twelve lines each waiting out its take and a restart, with
// two more queued before it, ends in a few minutes.
constexpr SimTime kHangMs = 15 * 60 * 1000;
// After the operator is done, everything must have ended within this.
constexpr SimTime kQuietMs = 10 * 60 * 1000;

// The start-up that answered a read-back, and the values it reported. A later set line in the same
// connection must reach this same start-up.
struct SRead {
    int startup = 0;
    SBsSettings values;
};

// What the station held when a read-back ended.
struct STruth {
    // Taken from the station itself, not from what the program read, so a wrong reading cannot
    // hide behind a verify that agrees with it. Family and version decide which settings the
    // verify is held to.
    SBsSettings values;
    int family = 0;
    int version = 0;
};

// Falls back to the number, so a failure message can be made for a parameter the table does not
// hold.
std::string SettingName(int param)
{
    const SSettingInfo* setting = FindSettingByParam(param);
    return setting != nullptr ? setting->name : "param " + std::to_string(param);
}

// A dialogue run the checks know of: the window's (its kind) or a station
// the production worker served.
constexpr int kProductionRun = 10;
// Runs are told apart by number alone: from here up they are the worker's, below they are the
// window's. Each production episode starts 1000 further on, the first at 1001000, so a run's
// number is not used again by the next episode's first 1000 runs.
constexpr int kFirstProductionRun = 1000000;

// Holds the simulated world and the books the checks are made against. The books outlive an
// episode, because connections, start-ups and run numbers go on counting through the whole run.
class CRun
{
public:
    // `Hooks()` is called while the members declared after the window do not exist yet. The hooks
    // merely capture `this`, so none of them may be called before construction is over.
    CRun(uint64_t seed, const SSimOptions& options)
        : m_options(options), m_world(seed), m_line(m_world, options.timings),
          m_station(m_world, m_line), m_window(m_world, m_line, Hooks())
    {
        // The line and the station need each other: the station takes the line when it is built,
        // so the line gets its station afterwards.
        m_line.SetStation(&m_station);
        // The program on the line: the window, or for a while the worker.
        m_line.SetSink([this](SNotification note) {
            // Decided anew for each notification, so creating or dropping the worker is all it
            // takes to redirect the line.
            if (m_production)
                m_production->Post(note);
            else
                m_window.Post(std::move(note));
        });
        // Must come before `WriteFiles`, which builds its paths from this folder.
        m_folder = test::MakeTempFolder("qlxbs-connsim-");
        WriteFiles();
    }

    ~CRun()
    {
        // The folder goes with the run unless the options keep it; an empty name means there is
        // nothing to remove.
        if (!m_options.keepFiles && !m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    SSimResult Go();

private:
    void ProductionEpisode();
    CSimProduction::SHooks ProductionHooks();
    void OnServed(int runId, const cli::SOutcome& outcome);
    int KindOf(int runId) const;
    CSimWindow::SHooks Hooks();
    void WriteFiles();
    SStationUnit RandomUnit();
    void Episode();
    void OperatorActs();
    void StationActs();
    bool Failed() const { return !m_failure.empty(); }
    void Fail(const std::string& why);
    bool CheckNow();
    void CheckExecuted();
    void OnPosted(const SNotification& note, int actorId);
    void OnPaneLine(const std::string& line);
    void AllowControls();
    void Count(const std::string& what) { ++m_counts[what]; }

    SSimOptions m_options;
    // The order of these members matters: the line is built on the world, the station and the
    // window on both, and they are destroyed in reverse.
    CSimWorld m_world;
    CVirtualLine m_line;
    CScriptedStation m_station;
    CSimWindow m_window;
    std::string m_folder;
    std::vector<std::string> m_profiles;
    std::vector<std::string> m_scripts;
    // Counts on through all episodes, so a number in the trace means one station.
    int m_nextUnit = 1;

    // Empty as long as no check has failed.
    std::string m_failure;
    std::map<std::string, int> m_counts;
    // What each connection's successful read-back read, and from which
    // start-up; the values the operator may have put on the page since.
    std::map<uint32_t, SRead> m_reads;
    // By connection, then by parameter number: the values a set line may carry. A new successful
    // read-back in the same connection starts its entry afresh.
    std::map<uint32_t, std::map<int, std::set<int>>> m_allowed;
    // Index of the first executed line not yet checked. It relies on the station's list only
    // growing.
    size_t m_executedSeen = 0;
    // The write-down whose success the page last took, and the truth a
    // read-back saw, by its run.
    std::optional<SBsSettings> m_lastWritten;
    std::map<int, STruth> m_truthAtRead;
    int m_handling = 0;        // the run whose notification the pages handle now
    bool m_windowGone = false; // Escape closed the window: the episode winds down
    // The production worker while it has the line, the records its
    // read-backs fill, and the channels that went into its stations.
    std::unique_ptr<CSimProduction> m_production;
    int m_productionEpisodes = 0;
    // The records belong to the worker. `OnPosted` reads through the pointer when the read-back
    // succeeds, so a record must still exist then.
    std::map<int, const SBsSettings*> m_reading;
    std::map<int, int> m_channelsWentIn; // channel -> the run that wrote it
};

CSimWindow::SHooks CRun::Hooks()
{
    CSimWindow::SHooks hooks;
    hooks.posted = [this](const SNotification& note, int actorId) { OnPosted(note, actorId); };
    hooks.paneLine = [this](const std::string& line) { OnPaneLine(line); };
    hooks.started = [this](const SDialogueRun& run) {
        Count(run.kind == kDialogueReadBack    ? "read-backs"
              : run.kind == kDialogueWriteDown ? "write-downs"
                                               : "imports");
        m_world.Trace("dialogue " + std::to_string(run.id) + " starts (kind " +
                      std::to_string(run.kind) + ")");
    };
    hooks.handling = [this](const SNotification& note, int actorId) {
        // A pane line arrives as bare text. This remembers whose notification is being handled, so
        // that `OnPaneLine` can find the matching truth.
        m_handling = actorId;
        const SDialogueRun* run = m_window.Run(actorId);
        // A write-down succeeded: its record is copied now, for the verify that may follow under
        // another notification.
        if (note.code == WM_CFG_SETRESULT && note.flag == 1 && run != nullptr)
            m_lastWritten = run->record;
    };
    return hooks;
}

void CRun::WriteFiles()
{
    // Profiles the operator may load: two of the QLX-BS, one of the MRV-BS.
    const auto profile = [this](int family, int channel, int scene, int power) {
        SBsSettings s;
        s.channel = channel;
        // Each profile gets a password of its own, channel 33 giving 100033, so a value in the
        // trace points to its profile.
        s.password = 100000 + channel;
        s.sceneLevel = scene;
        s.bgSuppressOn = 1;
        s.bgSuppressLevel = 2;
        s.returnVolume = 60;
        s.echoCancel = 1;
        s.powerLevel = power;
        s.tallyType = 1;
        s.gpioType = 0;
        // Named by the number of profiles so far: profile0, profile1, profile2.
        const std::string path =
            m_folder + "/profile" + std::to_string(m_profiles.size()) + ".json";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is offered.
        std::ofstream(path) << profile::ProfileText(s, family, family == kFamilyMrv ? 1205 : 2334);
        m_profiles.push_back(path);
    };
    profile(kFamilyQlx, 33, 2, 3);
    profile(kFamilyQlx, 77, 4, 0);
    profile(kFamilyMrv, 12, 1, 4);
    // Scripts the operator may replay, one of them malformed half-way.
    const auto script = [this](const std::string& text) {
        const std::string path = m_folder + "/script" + std::to_string(m_scripts.size()) + ".txt";
        // Binary, so the line ends stay single newlines on any platform.
        std::ofstream(path, std::ios::binary) << text;
        m_scripts.push_back(path);
    };
    script("write set 4 21\nread channel to\nwrite get 4\nread channel is\n");
    script(
        "write set 12 3\nread is\nwrite set 110 1\nread power level\nwrite get 1\nread password\n");
    script("write get 4\nread channel\nthis is not a write line\nread x\n");
}

// One trace line with the station's faults and some of its values, so that a failing run can be
// followed from the trace. Faults it does not have are left out.
std::string UnitWords(const SStationUnit& unit)
{
    std::ostringstream text;
    text << "station " << unit.id << " " << sim::SimBanner(unit.family) << unit.version << " reply "
         << unit.replyDelayMs << " ms";
    const auto list = [&text](const char* name, const std::set<int>& params) {
        if (params.empty())
            return;
        text << " " << name;
        for (int p : params)
            text << " " << p;
    };
    if (unit.ignoreSets)
        text << " ignores-sets";
    list("ignores", unit.ignoreSetParams);
    list("silent", unit.silentParams);
    list("late", unit.lateParams);
    list("split", unit.splitParams);
    list("garbled", unit.garbledParams);
    const sim::SimValues& v = unit.values;
    text << " holds channel " << v.channel << " power " << v.powerLevel << " volume "
         << v.returnVolume;
    return text.str();
}

// The draws come from the world's seeded generator, so their number and order are part of what a
// seed means. A draw added here changes what follows it, and known seeds then play other stories.
SStationUnit CRun::RandomUnit()
{
    SStationUnit unit;
    unit.id = m_nextUnit++;
    static const std::vector<std::pair<int, std::string>> kFirmware = {
        {kFamilyQlx, "2334"},  {kFamilyQlx, "2217"},  {kFamilyQlx, "2322"},
        {kFamilyTqlx, "3037"}, {kFamilyTqlx, "3012"}, {kFamilyMrv, "1205"}};
    const auto& [family, version] = m_world.Pick(kFirmware);
    unit.family = family;
    unit.version = version;
    sim::SimValues& v = unit.values;
    v.channel = m_world.Uniform(2, 90);
    v.password = m_world.Uniform(1, 999999);
    v.sceneLevel = m_world.Uniform(0, 4);
    v.bgSuppressOn = m_world.Uniform(0, 1);
    // With suppression off the level is 0, not a random number.
    v.bgSuppressLevel = v.bgSuppressOn != 0 ? m_world.Uniform(1, 5) : 0;
    v.returnVolume = m_world.Uniform(0, 10) * 10;
    v.echoCancel = m_world.Uniform(0, 1);
    v.powerLevel = m_world.Uniform(0, 4);
    v.tallyType = m_world.Uniform(0, 3);
    v.gpioType = m_world.Uniform(0, 1);
    v.switcherBrand = m_world.Uniform(0, 3);
    v.switcherModel = m_world.Uniform(0, 3);
    // A station with a failing board holds values no list offers.
    if (m_world.Chance(0.1)) {
        // None of these fits the ranges above: the channels lie outside 2 to 90, 55 is no multiple
        // of ten, and power ends at 4.
        v.channel = m_world.Pick(std::vector<int>{95, 1244, 0});
        v.returnVolume = 55;
        v.powerLevel = 10;
        Count("units out of range");
    }
    const std::vector<int> params = {4, 1, 12, 27, 23, 18, 19, 14, 15, 31, 32, 110};
    if (m_world.Chance(0.05)) {
        unit.ignoreSets = true;
        Count("units ignoring sets");
    }
    // Each fault is drawn on its own, so a station may have several at once, even on the same
    // parameter.
    if (m_world.Chance(0.05))
        unit.ignoreSetParams.insert(m_world.Pick(params));
    if (m_world.Chance(0.04))
        unit.silentParams.insert(m_world.Pick(params));
    if (m_world.Chance(0.05))
        unit.lateParams.insert(m_world.Pick(params));
    if (m_world.Chance(0.05))
        unit.splitParams.insert(m_world.Pick(params));
    if (m_world.Chance(0.04))
        unit.garbledParams.insert(m_world.Pick(params));
    unit.replyDelayMs = m_world.Uniform(5, 300);
    unit.noisyBoot = m_world.Chance(0.2);
    return unit;
}

// Keeps the first failure, since later ones may be mere consequences. It does not stop its caller:
// code that cannot go on must return by itself, and the run ends when `CheckNow` next reports the
// failure.
void CRun::Fail(const std::string& why)
{
    if (m_failure.empty()) {
        m_failure = why;
        m_world.Trace("CHECK FAILED: " + why);
    }
}

// Gives -1 for a run the window does not know, which `OnPosted` then leaves unchecked.
int CRun::KindOf(int runId) const
{
    if (runId >= kFirstProductionRun)
        return kProductionRun;
    const SDialogueRun* run = m_window.Run(runId);
    return run != nullptr ? run->kind : -1;
}

// Judges the claims of success, for the window and the worker alike. A read-back is compared with
// the station and entered in the books; a write-down is compared with the lines the station
// executed. Failures reported by a dialogue are traced, not judged.
void CRun::OnPosted(const SNotification& note, int actorId)
{
    const int kind = KindOf(actorId);
    if (note.code == WM_LINK_BANNER)
        m_world.Trace("banner: connection " + std::to_string(note.connection));
    if (note.code == WM_DLG_FAILED)
        m_world.Trace("dialogue " + std::to_string(actorId) + " failed at " +
                      std::to_string(note.step) + "/" + std::to_string(note.steps) + " cause " +
                      std::to_string(note.cause));
    // Placed after the traces, so banners and failures are logged even when no known run is behind
    // them.
    if (kind < 0)
        return;
    if (note.code == WM_CFG_GETRESULT && note.flag == 1) {
        // Success: every value the read-back says it read is what the
        // station holds, and all of them came from one start-up.
        Count("read-backs that succeeded");
        // Its answers came from the start-up its connection talks to; a
        // station plugged in meanwhile may add its boot chatter (before its
        // banner, which begins the next connection), never an answer.
        const std::set<int>& from = m_line.TakenFrom(actorId);
        // Without an answer there is no start-up to compare with, and the first element below
        // would not exist.
        if (from.empty()) {
            Fail("read-back " + std::to_string(actorId) + " says it succeeded with no answer");
            return;
        }
        // The set is ordered, so this is the lowest number: from {4, 5} it takes 4 and leaves the
        // boot chatter of 5 aside.
        const int startup = *from.begin();
        const SStationUnit& unit = m_station.UnitOfStartup(startup);
        // The worker's record was registered by the `reading` hook, which must have run first:
        // `at` throws otherwise. The window's record is the one its settings page holds.
        const SBsSettings& record =
            kind == kProductionRun ? *m_reading.at(actorId) : m_window.Settings().Record();
        // A copy, because the station is const here and `SimValueSlot` gives a pointer into the
        // values it is handed.
        sim::SimValues truth = unit.values;
        for (const SSettingInfo& setting : SettingTable()) {
            // A setting the read-back does not claim to have read cannot be wrong.
            if (ReadMarkOf(record, setting.field) != EReadMark::kRead)
                continue;
            const int held = *sim::SimValueSlot(truth, setting.id);
            if (record.*setting.field != held)
                Fail("read-back " + std::to_string(actorId) + " read " + setting.name + " as " +
                     std::to_string(record.*setting.field) + "; the station holds " +
                     std::to_string(held));
        }
        m_reads[note.connection] = SRead{startup, record};
        auto& allowed = m_allowed[note.connection];
        // Values allowed before this read-back no longer count; from here on a write must rest on
        // what was just read or on what is put on the page later.
        allowed.clear();
        for (const SSettingInfo& setting : SettingTable())
            allowed[setting.param].insert(record.*setting.field);
        // The worker writes its profile and the station's channel.
        if (kind == kProductionRun && m_production) {
            for (const profile::SAssignment& change : m_production->Plan().changes)
                allowed[change.setting->param].insert(change.value);
            // Which channel the worker will take is not known here, so its whole remaining range
            // is allowed: starting from 40, that is 40 to 90. `OnServed` checks separately that no
            // channel goes to two runs.
            for (int channel = *m_production->Plan().channelFrom; channel <= 90; ++channel)
                allowed[SettingInfo(ESetting::kChannel).param].insert(channel);
        }
        // Starts from the record, then takes the station's own value for each setting in the
        // table.
        STruth held{record, unit.family, std::atoi(unit.version.c_str())};
        for (const SSettingInfo& setting : SettingTable())
            held.values.*setting.field = *sim::SimValueSlot(truth, setting.id);
        m_truthAtRead[actorId] = held;
        m_world.Trace("read-back " + std::to_string(actorId) + " succeeded in connection " +
                      std::to_string(note.connection) + " from start-up " +
                      std::to_string(startup));
    }
    if (note.code == WM_CFG_SETRESULT && note.flag == 1) {
        // Success: every setting the station offers was executed in one
        // start-up, and the station holds it (unless it keeps old values,
        // which only a verify can tell).
        Count("write-downs that succeeded");
        // Judges the new lines first. As the first failure is the one kept, a wrong value is then
        // named as such and not as a failed write-down.
        CheckExecuted();
        std::set<int> startups;
        std::map<int, SExecuted> sent;
        for (const SExecuted& e : m_station.Executed()) {
            // The list holds the lines of all runs so far, so those of other runs are passed over.
            if (e.tag.actorId != actorId)
                continue;
            startups.insert(e.startup);
            // A setting sent twice counts with its last line.
            sent[e.param] = e;
        }
        // None means success was claimed without a line executed; two or more mean that the
        // station restarted part-way and the settings may be divided between two stations.
        if (startups.size() != 1) {
            Fail("write-down " + std::to_string(actorId) + " says it succeeded; the station took " +
                 "its lines in " + std::to_string(startups.size()) + " start-ups");
            return;
        }
        const SStationUnit& unit = m_station.UnitOfStartup(*startups.begin());
        for (const SSettingInfo& setting : SettingTable()) {
            // A setting that this family and version do not have need not have been sent.
            if (!SettingOffered(setting, unit.family, std::atoi(unit.version.c_str())))
                continue;
            const auto line = sent.find(setting.param);
            if (line == sent.end()) {
                Fail("write-down " + std::to_string(actorId) + " says it succeeded without " +
                     setting.name);
                return;
            }
            sim::SimValues values = unit.values;
            const int held = *sim::SimValueSlot(values, setting.id);
            // A line marked `kept` left the station at its old value, so a difference is expected
            // there and is no fault of the write-down.
            if (!line->second.kept && held != line->second.value)
                Fail("write-down " + std::to_string(actorId) + " says it succeeded; " +
                     setting.name + " is " + std::to_string(held) + ", written " +
                     std::to_string(line->second.value));
        }
        m_world.Trace("write-down " + std::to_string(actorId) + " succeeded");
    }
}

void CRun::OnPaneLine(const std::string& line)
{
    if (line.find("校验通过") == std::string::npos)
        return;
    Count("verifies that passed");
    const auto truth = m_truthAtRead.find(m_handling);
    // A verify compares a write with a later read-back. If either is missing from the books, there
    // was nothing it could have compared.
    if (!m_lastWritten || truth == m_truthAtRead.end()) {
        Fail("a verify passed without a write and a read-back behind it");
        return;
    }
    const STruth& held = truth->second;
    // With suppression off its level means nothing: the page shows both as
    // one choice, "0----不使用背景声抑制功能".
    const bool bothOff = held.values.bgSuppressOn == 0 && m_lastWritten->bgSuppressOn == 0;
    // Compares the write with what the station held, not with what was read. If channel 33 was
    // written and the station holds 12, this fails even when the read-back said 33.
    for (const SSettingInfo& setting : SettingTable())
        if (SettingOffered(setting, held.family, held.version) &&
            !(bothOff && setting.id == ESetting::kBgSuppressLevel) &&
            held.values.*setting.field != (*m_lastWritten).*setting.field)
            Fail(std::string("校验通过 while the station holds ") + setting.name + " " +
                 std::to_string(held.values.*setting.field) + ", written " +
                 std::to_string((*m_lastWritten).*setting.field));
}

void CRun::CheckExecuted()
{
    // Every set line a write-down put into the station carries values read
    // from that very start-up, or put on the page by the operator since.
    const std::vector<SExecuted>& executed = m_station.Executed();
    // Goes on from where the last call stopped, so a line is judged once however often this is
    // called.
    for (; m_executedSeen < executed.size(); ++m_executedSeen) {
        const SExecuted& e = executed[m_executedSeen];
        const int kind = KindOf(e.tag.actorId);
        if (kind != kDialogueWriteDown && kind != kProductionRun)
            continue; // a script's own lines are the operator's
        Count("set lines executed");
        // Looked up by the connection the values came from, as tagged on the line, not by the
        // connection now open.
        const auto read = m_reads.find(e.tag.connection);
        if (read == m_reads.end()) {
            Fail("set " + std::to_string(e.param) + " " + std::to_string(e.value) +
                 " reached start-up " + std::to_string(e.startup) + " with values of connection " +
                 std::to_string(e.tag.connection) + ", which no read-back read");
            // Without a read-back there is neither a start-up nor a set of allowed values to
            // compare with.
            continue;
        }
        // Catches values that outlived their station: read from start-up 4, then sent after a
        // restart had begun start-up 5.
        if (read->second.startup != e.startup)
            Fail("set " + std::to_string(e.param) + " " + std::to_string(e.value) +
                 " reached start-up " + std::to_string(e.startup) +
                 " with values read from start-up " + std::to_string(read->second.startup));
        // A parameter without an entry gets an empty set here, which refuses any value.
        const std::set<int>& allowed = m_allowed[e.tag.connection][e.param];
        if (allowed.count(e.value) == 0)
            Fail("set " + std::to_string(e.param) + " " + std::to_string(e.value) + " (" +
                 SettingName(e.param) +
                 "): a value neither read in its connection nor put on the page since");
    }
}

// Adds to the allowed values and takes none away. After the channel goes from 33 to 44 both stay
// allowed, because a write-down already under way may still carry the first.
void CRun::AllowControls()
{
    // Whatever the controls hold now may be written: it was read, or the
    // operator put it there.
    const pages::SettingsPageModel& page = m_window.Settings();
    const uint32_t connection = page.ValuesConnection();
    // Zero means the values on the page belong to no connection, so there is no entry to add them
    // to.
    if (connection == 0)
        return;
    const pages::SControlState state = page.ControlState();
    // A copy of the page's record, overlaid with what the controls show now; the page itself is
    // not changed.
    SBsSettings record = page.Record();
    for (int k = 0; k < pages::kControlCount; ++k) {
        const auto control = static_cast<pages::EControl>(k);
        // These two hold typed text instead of a list position and are parsed below. Text that is
        // no number leaves the record's value in place.
        if (control != pages::EControl::kChannel && control != pages::EControl::kPassword)
            pages::StoreIndex(control, state.indices[k], &record);
    }
    int value = 0;
    if (pages::ParseLeadingInt(state.channel, &value))
        record.channel = value;
    if (pages::ParseLeadingInt(state.password, &value))
        record.password = value;
    auto& allowed = m_allowed[connection];
    for (const SSettingInfo& setting : SettingTable())
        allowed[setting.param].insert(record.*setting.field);
}

// Serves as the stop condition of `RunUntil`, so true means that a check has failed and the world
// should halt.
bool CRun::CheckNow()
{
    CheckExecuted();
    // Measured in the world's time, so a hang of 15 minutes is found without waiting that long.
    for (CActor* actor : m_world.Alive())
        if (m_world.Now() - actor->StartedAt() > kHangMs)
            Fail(actor->Name() + " has not ended after " + std::to_string(kHangMs / 1000) + " s");
    if (!m_world.ActorFailures().empty())
        Fail(m_world.ActorFailures().front());
    return Failed();
}

void CRun::OperatorActs()
{
    if (Failed() || m_windowGone)
        return;
    CSimWindow& w = m_window;
    const pages::SettingsPageModel& page = w.Settings();
    // One draw decides the action. With the port not closed, 0 to 13 reads, 14 to 39 sets, and so
    // on up to 88; from 89 the operator does nothing. With it closed, 60 of the 100 numbers open
    // it.
    const int pick = m_world.Uniform(0, 99);
    std::string what;
    if (page.PortState() == pages::EPortState::kClosed) {
        if (pick < 60) {
            what = "opens the port";
            w.ClickOpen();
        }
    } else if (pick < 14) {
        what = "presses 读取";
        w.ClickRead();
    } else if (pick < 40) {
        what = "presses 设置";
        w.SetVerify(m_world.Chance(0.5));
        w.ClickSet();
    } else if (pick < 52) {
        // Channels from inside 2 to 90 and from outside it, so both kinds reach the page and a
        // later write-down.
        const std::string text = std::to_string(
            m_world.Pick(std::vector<int>{2, 5, 33, 44, 90, 91, 95, 1244, -3, 0, 60}));
        what = "types channel " + text;
        w.EditText(pages::EControl::kChannel, text);
        if (m_world.Chance(0.3))
            w.EditText(pages::EControl::kPassword, std::to_string(m_world.Uniform(0, 1000000)));
    } else if (pick < 66) {
        // Starts at 2, past the two controls that take typed text.
        const auto control = static_cast<pages::EControl>(m_world.Uniform(2, pages::kControlCount - 1));
        const int items =
            static_cast<int>(page.View().controls[static_cast<int>(control)].items.size());
        // An empty list offers no item to draw; the action then falls away and is not counted.
        if (items > 0) {
            const int index = m_world.Uniform(0, items - 1);
            what = "chooses item " + std::to_string(index) + " of control " +
                   std::to_string(static_cast<int>(control));
            w.ChooseItem(control, index);
        }
    } else if (pick < 72) {
        what = "loads a profile";
        w.LoadProfile(m_world.Pick(m_profiles));
    } else if (pick < 82) {
        what = "presses 导入";
        w.Import(m_world.Pick(m_scripts));
    } else if (pick < 87) {
        what = "closes the port";
        // The same button opens and closes; here the port is not closed, so this closes it.
        w.ClickOpen();
    } else if (pick < 89) {
        // The window closes: the rest of the episode is the wind-down.
        what = "presses Escape: the window stops its dialogue, closes the port and goes";
        w.StopAndClose();
        // Actions already scheduled for this episode still fire, and return at once because of
        // this flag. `Episode` clears it for the next one.
        m_windowGone = true;
    }
    // Done after each action, before the world moves on, so an edited value is already allowed
    // when a later press of the set button sends it.
    AllowControls();
    if (!what.empty()) {
        Count("operator actions");
        m_world.Trace("operator " + what);
    }
}

void CRun::StationActs()
{
    if (Failed())
        return;
    // Rare on purpose of the ranges: of 100 numbers, 6 restart the station, 3 swap it, 1 pulls the
    // cable and 90 do nothing.
    const int pick = m_world.Uniform(0, 99);
    if (pick < 6) {
        m_world.Trace("station restarts");
        Count("restarts");
        m_station.Restart();
    } else if (pick < 9) {
        Count("swaps");
        m_station.PlugIn(RandomUnit());
        m_world.Trace("another station is plugged in and powers on: " +
                      UnitWords(m_station.Unit()));
        m_station.Restart();
    } else if (pick < 10) {
        m_world.Trace("the cable is pulled");
        Count("cables pulled");
        m_station.PullCable();
    }
}

// One session with the window: a random station, the port opened, random actions for 3 to 90
// virtual seconds, then a wind-down after which nothing may still be running.
void CRun::Episode()
{
    m_station.PlugIn(RandomUnit());
    m_world.Trace("episode: " + UnitWords(m_station.Unit()));
    m_window.ClickOpen();
    const SimTime end = m_world.Now() + m_world.Uniform(3000, 90000);
    // The operator and the station act at random moments until the end.
    for (SimTime t = m_world.Now() + m_world.Uniform(0, 3000); t < end;
         t += m_world.Uniform(20, 4000))
        m_world.At(t, [this] { OperatorActs(); });
    // The moments are drawn now, before the world runs; what happens at each is drawn when it
    // comes.
    for (SimTime t = m_world.Now() + m_world.Uniform(0, 5000); t < end;
         t += m_world.Uniform(200, 6000))
        m_world.At(t, [this] { StationActs(); });
    m_world.RunUntil(end, [this] { return CheckNow(); });
    if (Failed())
        return;

    // Done: the operator closes the port (or the window, with Escape) and
    // everything must come to rest.
    if (m_world.Chance(0.2))
        m_window.StopAndClose();
    else if (m_window.Settings().PortState() != pages::EPortState::kClosed)
        m_window.ClickOpen();
    const SimTime quiet = m_world.Now() + kQuietMs;
    // Ended dialogues are not enough: a result still waiting to be handled would leave the pages
    // busy, and the checks below would blame them for it.
    m_world.RunUntil(quiet, [this] {
        return CheckNow() ||
               (m_world.Alive().empty() && !m_window.NotesPending() && !m_line.DialogueBusy());
    });
    if (Failed())
        return;
    // Takes back the stop request, so the next episode's dialogues do not start under it.
    m_line.RequestStop(false);
    m_windowGone = false;
    // `RunUntil` also returns when its time is up, so the state is looked at afresh. Running
    // dialogues are named first, since they would explain a busy page as well.
    if (!m_world.Alive().empty())
        Fail("dialogues still running " + std::to_string(kQuietMs / 1000) +
             " s after the port was closed");
    else if (m_window.Settings().Busy())
        Fail("the settings page still says busy after every dialogue ended");
    else if (m_window.ImportPage().Replay().running)
        Fail("the import page still says a replay runs after every dialogue ended");
    else if (m_window.Settings().PortState() != pages::EPortState::kClosed)
        Fail("the port is not closed after the operator closed it");
}

CSimProduction::SHooks CRun::ProductionHooks()
{
    CSimProduction::SHooks hooks;
    hooks.posted = [this](const SNotification& note, int runId) {
        OnPosted(note, runId);
        // The worker opens a lost port again once it is back.
        if (note.code == WM_LINK_LOST)
            m_world.After(1000, [this] {
                // A second has passed since the loss, and the production episode may have ended
                // meanwhile; the line is then no longer the worker's to reopen.
                if (!m_production)
                    return;
                m_line.Close();
                m_line.Open();
            });
    };
    hooks.reading = [this](int runId, const SBsSettings* record) {
        m_reading[runId] = record;
        // A run reads again for its verify under the same number. Forgetting the earlier answers
        // keeps their start-up from being taken for that of the new read-back.
        m_line.ForgetTaken(runId);
    };
    hooks.serving = [this](int runId) {
        Count("production stations");
        m_world.Trace("production station served by run " + std::to_string(runId));
    };
    hooks.served = [this](int runId, const cli::SOutcome& outcome) { OnServed(runId, outcome); };
    return hooks;
}

// Holds the worker's verdict on one station to the lines that station executed, then arranges for
// the next station.
void CRun::OnServed(int runId, const cli::SOutcome& outcome)
{
    const profile::SEvent& result = outcome.result;
    m_world.Trace("production run " + std::to_string(runId) + ": " + (result.ok ? "green" : "red") +
                  (result.partlyWritten ? ", partly written" : "") + ", channel " +
                  (result.channel ? std::to_string(*result.channel) : std::string("none")));
    Count(result.ok ? "production stations green"
                    : std::string("production stations red: ") + profile::CauseName(result.cause));
    CheckExecuted();
    std::vector<SExecuted> sets;
    for (const SExecuted& e : m_station.Executed())
        if (e.tag.actorId == runId)
            sets.push_back(e);
    // Not written means not a line sent.
    if (!result.ok && !result.partlyWritten && !sets.empty())
        Fail("production run " + std::to_string(runId) + " says the station was not written; it " +
             "executed " + std::to_string(sets.size()) + " set lines");
    // Green means the station holds what was written: its verify said so.
    if (result.ok) {
        // Each line is compared with the station it went into, found by its start-up. The
        // suppression level is exempt while suppression is off, when it has no effect.
        for (const SExecuted& e : sets) {
            sim::SimValues values = m_station.UnitOfStartup(e.startup).values;
            const int held = *sim::SimValueSlot(values, FindSettingByParam(e.param)->id);
            const bool offLevel = e.param == SettingInfo(ESetting::kBgSuppressLevel).param &&
                                  values.bgSuppressOn == 0;
            if (held != e.value && !offLevel)
                Fail("production run " + std::to_string(runId) + " is green; the station holds " +
                     SettingName(e.param) + " " + std::to_string(held) + ", written " +
                     std::to_string(e.value));
        }
    }
    // A channel that went into a station (the station executed its set
    // line, whatever came of the rest) is not given to another one.
    for (const SExecuted& e : sets) {
        if (e.param != SettingInfo(ESetting::kChannel).param)
            continue;
        // The first run to write a channel stays its owner. It may write the channel again, as
        // after a restart, but the same channel from another run is a failure.
        const auto [given, fresh] = m_channelsWentIn.emplace(e.value, runId);
        if (!fresh && given->second != runId)
            Fail("production run " + std::to_string(runId) + " wrote channel " +
                 std::to_string(e.value) + ", which went into the station of run " +
                 std::to_string(given->second) + " before");
    }
    // The technician swaps in the next station, once the port waits for one.
    m_world.After(m_world.Uniform(500, 5000), [this] {
        // The episode may be over by now, or the worker already busy with a station; a swap would
        // then disturb it.
        if (!m_production || m_production->Busy())
            return;
        m_station.PlugIn(RandomUnit());
        m_world.Trace("the technician swaps in " + UnitWords(m_station.Unit()));
        m_station.Restart();
    });
}

// One session of the production worker: it has the line to itself while stations restart, are
// swapped or lose their cable. The window takes no part, so no operator actions are scheduled.
void CRun::ProductionEpisode()
{
    ++m_productionEpisodes;
    m_station.PlugIn(RandomUnit());
    m_world.Trace("production episode: " + UnitWords(m_station.Unit()));
    std::vector<profile::SAssignment> changes;
    const auto set = [&changes](ESetting setting, int value) {
        // The assignment points at the table's own entry for the setting.
        changes.push_back({&SettingInfo(setting), value, "profile"});
    };
    set(ESetting::kSceneLevel, m_world.Uniform(0, 4));
    set(ESetting::kPowerLevel, m_world.Uniform(0, 4));
    set(ESetting::kReturnVolume, m_world.Uniform(0, 10) * 10);
    set(ESetting::kEchoCancel, m_world.Uniform(0, 1));
    set(ESetting::kTallyType, m_world.Uniform(0, 3));
    set(ESetting::kGpioType, m_world.Uniform(0, 1));
    set(ESetting::kPassword, m_world.Uniform(1, 999999));
    // A new episode starts from a channel of its own and may rightly repeat those of an earlier
    // one.
    m_channelsWentIn.clear();
    m_production = std::make_unique<CSimProduction>(
        m_world, m_line, ProductionHooks(), kFirstProductionRun + m_productionEpisodes * 1000,
        m_world.Uniform(2, 60), std::move(changes));
    // Started once `m_production` is set, because the line's sink looks there to choose who gets a
    // notification.
    m_production->Start();
    const SimTime end = m_world.Now() + m_world.Uniform(20000, 180000);
    for (SimTime t = m_world.Now() + m_world.Uniform(0, 5000); t < end;
         t += m_world.Uniform(500, 8000))
        m_world.At(t, [this] { StationActs(); });
    m_world.RunUntil(end, [this] { return CheckNow(); });
    if (Failed())
        return;
    m_production->Stop();
    // The worker's dialogues get up to ten virtual minutes to end after the stop.
    m_world.RunUntil(m_world.Now() + kQuietMs,
                     [this] { return CheckNow() || m_world.Alive().empty(); });
    if (!Failed() && !m_world.Alive().empty())
        Fail("the production worker's dialogues still run " + std::to_string(kQuietMs / 1000) +
             " s after the run stopped");
    // From here on the line's notifications go to the window again, and callbacks still scheduled
    // find no worker and return.
    m_production.reset();
    m_line.RequestStop(false);
}

SSimResult CRun::Go()
{
    m_window.Start();
    SSimResult result;
    // The episode that fails is counted too, so the result tells how far the seed got.
    for (int k = 0; k < m_options.episodes && !Failed(); ++k) {
        // About one episode in four is the worker's.
        if (m_world.Chance(0.25))
            ProductionEpisode();
        else
            Episode();
        ++result.episodes;
    }
    // Let any actor still waiting run out before the world goes.
    m_line.Close();
    m_world.RunUntil(m_world.Now() + kQuietMs, [this] { return m_world.Alive().empty(); });
    // The result is filled after the wind-down, so the trace and the virtual time include it.
    result.ok = !Failed();
    result.failure = m_failure;
    result.trace = m_world.TraceText();
    result.connections = m_line.State().connection;
    result.virtualMs = m_world.Now();
    result.counts = m_counts;
    return result;
}

} // namespace

SSimResult RunConnectionSim(uint64_t seed, const SSimOptions& options)
{
    // The worker's code prints to the console as it serves; thousands of
    // stations would bury the test's own output.
    cli::ConsoleSetSilent(true);
    // Seed and options are all that the run is built from, so a failure can be played again with
    // the same two.
    CRun run(seed, options);
    SSimResult result = run.Go();
    cli::ConsoleSetSilent(false);
    return result;
}

} // namespace qlx::simtest
