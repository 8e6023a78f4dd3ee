// The settings page: profiles (the JSON object `qlxbs-cli read --json`
// prints) saved and loaded, and the check after a write.
#include "ui/config_page.h"

#include "ui/message_box.h"
#include "ui_config_page.h"

#include "protocol/dialogue_words.h"
#include "station_profile/profile.h"
#include "ui/model/problem_words.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace qlx::ui
{
namespace
{

// The save and the load dialog share this key, so each opens in the folder that either of them
// last used with success.
const QString kProfileFolderKey = QStringLiteral("profile/folder");

// A control that differs from the station is drawn so that it stands out
// among the others; the property lets the tests and style sheets find it.
void setDiffers(QWidget* widget, bool differs)
{
    // A widget that never had the property reads as false, so a first call with false sets
    // nothing. Repeated calls with the same value skip the style sheet, which would make Qt
    // restyle the widget.
    if (widget->property("differs").toBool() == differs)
        return;
    widget->setProperty("differs", differs);
    widget->setStyleSheet(differs ? QStringLiteral("background-color: #ffe7a3;") : QString());
}

} // namespace

void ConfigPage::onSaveProfileClicked()
{
    if (!m_model.SaveProfileEnabled() || !m_chooseProfile)
        return;
    const QString folder = QSettings().value(kProfileFolderKey).toString();
    // The flag tells the chooser whether to save (true) or to load (false). An empty path ends the
    // click with nothing written or remembered.
    const QString path = m_chooseProfile(this, true, folder);
    if (path.isEmpty())
        return;
    saveProfile(path);
}

void ConfigPage::onLoadProfileClicked()
{
    if (!m_model.LoadProfileEnabled() || !m_chooseProfile)
        return;
    const QString folder = QSettings().value(kProfileFolderKey).toString();
    const QString path = m_chooseProfile(this, false, folder);
    if (path.isEmpty())
        return;
    loadProfile(path);
}

bool ConfigPage::saveProfile(const QString& path)
{
    // The checks run left to right and stop at the first that fails, so the file is not opened,
    // and not truncated, unless all of them pass.
    if (!m_model.SaveProfileEnabled() || askForMissingValue() || !saveExchange())
        return false;
    // Starting from the station's values, a field that recordFromControls leaves alone goes into
    // the profile as the station gave it.
    SBsSettings record = m_stationValues;
    if (!recordFromControls(&record))
        return false;
    const std::string json = profile::ProfileText(record, m_model.Family(), m_model.Version());
    QFile file(path);
    // write() may only fill QFile's buffer, so a full disk can show first at flush(). A short
    // count is a failure too, and the folder is remembered only when all three steps succeed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(json.data(), static_cast<qint64>(json.size())) !=
            static_cast<qint64>(json.size()) ||
        !file.flush()) {
        ShowMessage(this, QMessageBox::Warning,
                    QStringLiteral("配置无法保存到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    file.close();
    QSettings().setValue(kProfileFolderKey, QFileInfo(path).absolutePath());
    appendLog(QStringLiteral("配置已保存：%1\r\n").arg(QFileInfo(path).fileName()));
    return true;
}

bool ConfigPage::loadProfile(const QString& path)
{
    if (!m_model.LoadProfileEnabled())
        return false;
    profile::SProfile loaded;
    // The file is read into a separate object, so a problem returns before a control or record is
    // touched.
    const profile::SProblem problem =
        profile::LoadProfile(QFile::encodeName(path).toStdString(), &loaded);
    if (!problem.Ok()) {
        ShowMessage(this, QMessageBox::Warning,
                    QStringLiteral("配置文件 %1 不能载入，页面未改变。\n\n%2")
                        .arg(QFileInfo(path).fileName(),
                             QString::fromStdString(ProfileProblemWords(problem))));
        return false;
    }
    QSettings().setValue(kProfileFolderKey, QFileInfo(path).absolutePath());

    // Start from what the page shows now, so that a profile of a few members
    // changes only those; a setting neither shown nor in the profile stays
    // unknown, and empty.
    SBsSettings record = m_stationValues;
    storeControls(&record);
    // Applied after storeControls, so the profile wins over what the page shows. If a setting came
    // twice, the later value would stand.
    for (const profile::SAssignment& change : loaded.assignments) {
        record.*change.setting->field = change.value;
        // Without this mark, a setting that was not read from the station would still count as
        // unread, and its control would stay empty.
        SetReadMark(&record, change.setting->field, EReadMark::kRead);
    }

    // Another family only adds a note to the log; the load goes on.
    if (loaded.family && *loaded.family != m_model.Family())
        appendLog(QStringLiteral("注意：该配置读自 %1 基站，当前连接的是 %2。\r\n")
                      .arg(QString::fromUtf8(FamilyWords(*loaded.family)),
                           QString::fromUtf8(FamilyWords(m_model.Family()))));

    showRecord(record);
    const bool brandKnown = ControlKnown(EControl::kBrand, record);
    const bool modelKnown = ControlKnown(EControl::kModel, record);
    // showRecord leaves brand and model out, and filling a list clears it, so both lists are
    // filled before anything is selected. With 5 brands in the catalogue and brand 7 in the
    // record, fillBrandList adds entries 5, 6 and 7, provided 7 is within the setting's maximum,
    // so that index 7 exists. -1 stands for an unknown value.
    fillBrandList(brandKnown ? record.switcherBrand : -1);
    fillModelList(brandKnown ? record.switcherBrand : -1, modelKnown ? record.switcherModel : -1);
    SelectItem(m_ui->brandCombo, brandKnown ? record.switcherBrand : -1);
    SelectItem(m_ui->modelCombo, modelKnown ? record.switcherModel : -1);
    m_model.ProfileLoaded();

    // Compared with the values last read from or written to the station; nothing is sent here.
    const std::vector<std::string> differing =
        DifferingMembers(record, m_stationValues, m_model.Family(), m_model.Version());
    markDiffering(differing);
    QStringList names;
    for (const std::string& member : differing)
        names << QString::fromStdString(SettingWords(member));
    appendLog(QStringLiteral("已载入配置 %1：%2。按“设置”写入基站。\r\n")
                  .arg(QFileInfo(path).fileName(), names.isEmpty()
                                                       ? QStringLiteral("与基站的设置相同")
                                                       : QStringLiteral("与基站不同的设置：") +
                                                             names.join(QStringLiteral("、"))));
    applyModel();
    return true;
}

// The marks are replaced as a whole: a control without a member in the list loses its mark, and an
// empty list clears them all.
void ConfigPage::markDiffering(const std::vector<std::string>& members)
{
    m_marked = members;
    for (int k = 0; k < kControlCount; ++k) {
        const auto control = static_cast<EControl>(k);
        bool differs = false;
        // Several members may belong to one control. Or-ing the matches keeps a later member from
        // undoing an earlier hit.
        for (const std::string& member : members)
            differs = differs || ControlOfMember(member) == control;
        setDiffers(controlWidget(control), differs);
    }
}

QStringList ConfigPage::markedControls() const
{
    QStringList names;
    for (int k = 0; k < kControlCount; ++k) {
        QWidget* widget = controlWidget(static_cast<EControl>(k));
        if (widget->property("differs").toBool())
            names << widget->objectName();
    }
    return names;
}

// Ends a verified write. When the write succeeds, handleNotification moves m_verify from
// kAwaitWrite to kAwaitRead and starts a read-back, whose good result leads here with fresh values
// in m_settings.
void ConfigPage::finishVerify()
{
    // Reset before either way out, so that the next ordinary read is not taken for a check.
    m_verify = EVerify::kNone;
    const std::vector<std::string> differing =
        DifferingMembers(m_written, m_settings, m_model.Family(), m_model.Version());
    markDiffering(differing);
    if (differing.empty()) {
        appendLog(QStringLiteral("校验通过：读回的设置与写入的一致。\r\n"));
        return;
    }
    appendLog(QStringLiteral("校验失败：%1 项设置与写入的不同：\r\n").arg(differing.size()));
    for (const std::string& member : differing) {
        int32_t SBsSettings::*field = nullptr;
        if (const SSettingInfo* setting = FindSetting(member))
            field = setting->field;
        // An unread field may still hold an older number, so it is reported as not read back. A
        // true result also implies a non-null field, which the dereference of m_settings below
        // relies on.
        const bool readBack =
            field != nullptr && ReadMarkOf(m_settings, field) != EReadMark::kUnread;
        appendLog(QStringLiteral("    %1：写入 %2，%3\r\n")
                      .arg(QString::fromStdString(SettingWords(member)))
                      .arg(field ? m_written.*field : 0)
                      .arg(readBack ? QStringLiteral("读回 %1").arg(m_settings.*field)
                                    : QStringLiteral("未能读回")));
    }
}

} // namespace qlx::ui
