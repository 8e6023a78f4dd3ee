#include "ui/log_pane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace qlx::ui
{

void AppendToPane(QPlainTextEdit* pane, const QString& text)
{
    if (text.isEmpty())
        return;
    // Only "\r\n" ends a line, as it always has in these panes: the line
    // feed that a replayed script line brings along before its "\r\n" must
    // not leave an empty line behind.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    lines.remove(QLatin1Char('\r'));
    lines.remove(QLatin1Char('\n'));

    // Insert through a cursor of its own: the operator's selection in the
    // pane stays, and nothing before the end is laid out again.
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lines);

    QScrollBar* bar = pane->verticalScrollBar();
    bar->setValue(bar->maximum());
    pane->horizontalScrollBar()->setValue(0);
}

QString PaneText(const QPlainTextEdit* pane)
{
    return pane->toPlainText();
}

} // namespace qlx::ui
