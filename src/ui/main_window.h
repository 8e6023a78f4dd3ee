// The main window: the tab pages "常规设置" and "导入配置", the About box, and
// the orderly end of the link when the window closes.
#pragma once

#include "pages/close_questions.h"
#include "ui/config_page.h"
#include "ui/page_layer.h"
#include "ui/page_sink.h"
#include "ui/production_page.h"

#include <QWidget>

#include <memory>

class QCloseEvent;
class QKeyEvent;
class QToolButton;

namespace Ui
{
class MainWindow;
}

namespace qlx::ui
{

class ImportPage;

class MainWindow : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        ConfigPage::Options configPage;
        ProductionPage::Options productionPage;
        QString scriptPath; // filled into the import page's path field
    };

    // Creates the pages, hands the settings page's station link to the import
    // page and sets the link's notification sink.
    explicit MainWindow(Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    ConfigPage* configPage() const { return m_configPage; }
    ImportPage* importPage() const { return m_importPage; }
    ProductionPage* productionPage() const { return m_productionPage; }
    // Index of the tab whose page was shown last; -1 until the first change.
    int rememberedTab() const { return m_rememberedTab; }
    QToolButton* menuButton() const { return m_menuButton; }

    void showAbout();

    // Size the window opens at the first time, unless the screen is smaller:
    // it fits a 1366 x 768 screen at 125 % scaling with room for the panel.
    static constexpr int kStartWidthPx = 860;
    static constexpr int kStartHeightPx = 560;

    // True while a dialogue with the station runs or is about to.
    bool dialogueRunning() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTabChanged(int index);
    void shutDownLink();
    void stopDialogues();
    // Where the window stands for the close questions, asked afresh before
    // each one (stopping a run can end a dialogue, for one).
    SCloseState closeState() const;

    std::unique_ptr<Ui::MainWindow> m_ui;
    ConfigPage* m_configPage = nullptr;
    ImportPage* m_importPage = nullptr;
    ProductionPage* m_productionPage = nullptr;
    QToolButton* m_menuButton = nullptr;
    std::unique_ptr<PageSink> m_sink;
    int m_rememberedTab = -1;
    bool m_linkShutDown = false;
    CloseQuestions m_closeQuestions;
};

} // namespace qlx::ui
