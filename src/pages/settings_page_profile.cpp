// The settings page model: profiles (the JSON object `qlxbs-cli read --json`
// prints) saved from the controls and loaded into them.
#include "pages/settings_page_model.h"

#include "pages/problem_words.h"
#include "protocol/dialogue_words.h"
#include "station_profile/profile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qlx::pages
{
namespace
{

// The last component only, as the log lines and messages name the file without its folder.
std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Made absolute first so that a bare "a.json" gives the current directory and not an empty folder.
// The error_code overload reports a failure without throwing, and the path is then used as given.
std::string Folder(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).parent_path().string();
}

} // namespace

SProfileChoice ProfileFileChoice(bool save, const std::string& folder)
{
    return SProfileChoice{save, folder, ProfileFileChooser(save), ".json"};
}

// Saving and loading share one remembered folder, so each starts where the other last succeeded.
SProfileChoice SettingsPageModel::ProfileChoice(bool save) const
{
    return ProfileFileChoice(save, Remembered(kProfileFolderKey));
}

// A click while saving is disabled returns an empty reaction: no chooser, and no failure reported
// either.
SSettingsReaction SettingsPageModel::ClickSaveProfile()
{
    SSettingsReaction r;
    if (SaveProfileEnabled())
        r.chooseProfile = ProfileChoice(true);
    return r;
}

SSettingsReaction SettingsPageModel::ClickLoadProfile()
{
    SSettingsReaction r;
    if (LoadProfileEnabled())
        r.chooseProfile = ProfileChoice(false);
    return r;
}

// The second half of both clicks, called with the operator's choice. An empty path, a cancelled
// chooser, sets `failed` without a message. When saving, "studio" becomes "studio.json", while
// "studio.bak" is kept as typed.
SSettingsReaction SettingsPageModel::ProfileChosen(bool save, const std::string& path)
{
    SSettingsReaction r;
    if (path.empty())
        r.failed = true;
    else if (save)
        // A name typed without any dot is given the profiles' suffix.
        SaveProfile(path.find('.') == std::string::npos ? path + ProfileChoice(true).suffix : path,
                    r);
    else
        LoadProfile(path, r);
    return r;
}

void SettingsPageModel::SaveProfile(const std::string& path, SSettingsReaction& r)
{
    // Starting from the station's values lets a member that the controls do not fill keep what the
    // station holds.
    SBsSettings record = m_stationValues;
    // Asked again because the page's state may have changed while the chooser was open. The order
    // matters: the record is built from the controls only when saving is allowed and no value is
    // missing.
    if (!SaveProfileEnabled() || AskForMissingValue(r) || !RecordFromControls(&record)) {
        r.failed = true;
        return;
    }
    TakeEdits();
    const std::string json = profile::ProfileText(record, m_station.Family(), m_station.Version());
    // Binary mode keeps the JSON's line ends as they are; an existing file is replaced.
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    // The flush pushes buffered bytes out, so that a full disk, for example, fails here and not
    // after success has been logged.
    if (!file || !file.write(json.data(), static_cast<std::streamsize>(json.size())) ||
        !file.flush()) {
        // Copied at once, since building the message may itself change errno.
        const int why = errno;
        r.message = SPageMessage{EMessageKind::kWarning,
                                 "配置无法保存到 " + path + "：" + std::strerror(why)};
        r.failed = true;
        return;
    }
    file.close();
    Remember(kProfileFolderKey, Folder(path));
    Log(r, "配置已保存：" + FileName(path) + "\r\n");
}

// The file is read and checked in full before any control changes, so a bad profile leaves the
// page as it was. Nothing is sent to the station here.
void SettingsPageModel::LoadProfile(const std::string& path, SSettingsReaction& r)
{
    if (!LoadProfileEnabled()) {
        r.failed = true;
        return;
    }
    profile::SProfile loaded;
    const profile::SProblem problem = profile::LoadProfile(path, &loaded);
    if (!problem.Ok()) {
        r.message = SPageMessage{EMessageKind::kWarning, "配置文件 " + FileName(path) +
                                                             " 不能载入，页面未改变。\n\n" +
                                                             ProfileProblemWords(problem)};
        r.failed = true;
        return;
    }
    Remember(kProfileFolderKey, Folder(path));

    // Start from what the page shows now, so that a profile of a few members
    // changes only those; a setting neither shown nor in the profile stays
    // unknown, and empty.
    SBsSettings record = m_stationValues;
    // Laid over the station's values, so edits not yet written survive unless the profile names
    // the same setting.
    StoreControls(&record);
    for (const profile::SAssignment& change : loaded.assignments) {
        record.*change.setting->field = change.value;
        // A setting the read-back missed has a value now, and must no longer count as unread.
        SetReadMark(&record, change.setting->field, EReadMark::kRead);
    }

    // Another family is only a warning, and loading goes on. A profile that names no family is not
    // compared.
    if (loaded.family && *loaded.family != m_station.Family())
        Log(r, std::string("注意：该配置读自 ") + FamilyWords(*loaded.family) +
                   " 基站，当前连接的是 " + FamilyWords(m_station.Family()) + "。\r\n");
    // A profile of another family or firmware may hold settings this station
    // does not offer: 设置 leaves them out, and the operator is told which.
    std::string leftOut;
    for (const profile::SAssignment& change : loaded.assignments)
        if (!SettingOffered(*change.setting, m_station.Family(), m_station.Version())) {
            const std::string name = SettingWords(change.setting->name);
            if (leftOut.find(name) == std::string::npos)
                leftOut += (leftOut.empty() ? "" : "、") + name;
        }
    if (!leftOut.empty())
        Log(r, "注意：当前基站（" + m_station.StationWords() +
                   "）不提供配置中的以下设置，不会写入：" + leftOut + "。\r\n");

    ShowRecord(record);
    // A copy, so that the profile's brand and model become the shown ones for the lists while
    // `record` stays as it is for the comparison below.
    SBsSettings switcher = record;
    switcher.shownBrand = record.switcherBrand;
    switcher.shownModel = record.switcherModel;
    ShowSwitcher(switcher);
    ProfileLoaded();

    // Compared with the station's values, not with the page before loading: earlier edits still in
    // `record` count as differences too.
    m_marked = DifferingMembers(record, m_stationValues, m_station.Family(), m_station.Version());
    std::string names;
    for (const std::string& member : m_marked)
        names += (names.empty() ? "" : "、") + SettingWords(member);
    Log(r, "已载入配置 " + FileName(path) + "：" +
               (names.empty() ? std::string("与基站的设置相同") : "与基站不同的设置：" + names) +
               "。按“设置”写入基站。\r\n");
}

} // namespace qlx::pages
