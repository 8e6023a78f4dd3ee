/*
 * Picks the receiving pages from the notification's code, then queues one handleNotification call
 * per page.
 */
#include "ui/page_sink.h"

#include "ui/config_page.h"
#include "ui/import_page.h"

#include <QMetaObject>

namespace qlx::ui
{

PageSink::PageSink(ConfigPage* configPage, ImportPage* importPage)
    : m_configPage(configPage), m_importPage(importPage)
{
}

void PageSink::Post(SNotification note)
{
    // Both pages learn when the link is busy; everything else has one page.
    const bool toConfig = note.code != WM_IMP_APPENDLOG && note.code != WM_IMP_ENABLE;
    // WM_DLG_STARTED reaches both pages, WM_IMP_ENABLE the import page alone; a code not named
    // here goes to the config page alone.
    const bool toImport = note.code == WM_IMP_APPENDLOG || note.code == WM_IMP_ENABLE ||
                          note.code == WM_DLG_STARTED || note.code == WM_DLG_ENDED ||
                          note.code == WM_DLG_PROGRESS || note.code == WM_DLG_FAILED;
    if (toImport && m_importPage) {
        // The local pointer keeps the sink itself out of the lambda.
        ImportPage* page = m_importPage;
        QMetaObject::invokeMethod(
            page, [page, note] { page->handleNotification(note); }, Qt::QueuedConnection);
    }
    if (toConfig && m_configPage) {
        ConfigPage* page = m_configPage;
        // Moving the note is left to this last use, because the import branch needs its own copy.
        QMetaObject::invokeMethod(
            page, [page, note = std::move(note)] { page->handleNotification(note); },
            Qt::QueuedConnection);
    }
}

} // namespace qlx::ui
