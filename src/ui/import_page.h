// The import page (tab "导入配置"): replays a configuration script file
// against the connected station and shows what the replay reports. It replays
// on the station link it is given (the settings page's, handed over by the
// main window); without one, 导入 does nothing.
#pragma once

#include "pages/import_page_model.h"
#include "protocol/notify.h"
#include "ui/page_layer.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace Ui
{
class ImportPage;
}

namespace qlx
{
class CStationLink;
}

namespace qlx::ui
{

class ImportPage : public QWidget
{
    Q_OBJECT

public:
    // `link` (may be null) must outlive the page's replays: the main window
    // waits for its workers before the pages go.
    explicit ImportPage(CStationLink* link = nullptr, QWidget* parent = nullptr);
    ~ImportPage() override;

    // One notification of the core, on the user-interface thread (PageSink).
    void handleNotification(const SNotification& note);

    // Whether the settings page holds changes not yet written: 导入 asks
    // before the read-back after the replay replaces them.
    void setUnwrittenChangesQuery(std::function<bool()> query)
    {
        m_unwrittenChanges = std::move(query);
    }

    // WM_IMP_ENABLE: the settings page has a port open (true) or not.
    void setImportEnabled(bool enable);

    // The path field (demo mode fills in the example script).
    void setScriptPath(const QString& path);
    QString scriptPath() const;

    // Chooses the file the way "打开" does: an empty result empties the field.
    // Replaceable so that the tests need no file dialog.
    using FileChooser = QString (*)(QWidget* parent, const QString& folder);
    void setFileChooser(FileChooser chooser) { m_chooseFile = chooser; }

    // The file-dialog filter: a full-width parenthesis closed the original
    // description, which Qt would take for a pattern; the half-width one keeps
    // "*.txt" recognised.
    static QString scriptFileFilter();

    // The status line's text ("正在导入第 2/5 行：set 4 5").
    QString statusText() const;

private:
    void onBrowseClicked();
    void onImportClicked();
    void apply(const SImportReaction& reaction);
    // Puts the model's view onto the widgets.
    void render();

    std::unique_ptr<Ui::ImportPage> m_ui;
    CStationLink* m_link = nullptr;
    FileChooser m_chooseFile = nullptr;
    std::function<bool()> m_unwrittenChanges;
    ImportPageModel m_model;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace qlx::ui
