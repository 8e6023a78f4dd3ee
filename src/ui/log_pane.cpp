#include "ui/log_pane.h"

#include "pages/log_lines.h"

#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <QTextCursor>

namespace qlx::ui
{

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {}

bool LogPane::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    // Over the plain frame just drawn: the text inside is the viewport's,
    // drawn on top of this, so only the frame's ring changes.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken | QStyle::State_HasFocus;
        painter.fillRect(rect(), palette().brush(backgroundRole()));
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
    }
    return handled;
}

// The frame belongs to the widget, not to the viewport that the text edit
// repaints on a change of focus.
void LogPane::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void LogPane::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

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
    // pane stays, and nothing before the end is laid out again. A line that
    // tells of a failure is drawn in the status line's failure colour, so
    // that it stands out among the steps that went through.
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat plain;
    QTextCharFormat failure;
    failure.setForeground(QColor(QStringLiteral("#a40000")));
    const QStringList parts = lines.split(QChar::ParagraphSeparator);
    for (int k = 0; k < parts.size(); ++k) {
        cursor.insertText(parts[k],
                          pages::TellsOfAFailure(parts[k].toStdString()) ? failure : plain);
        if (k + 1 < parts.size())
            cursor.insertText(QString(QChar::ParagraphSeparator), plain);
    }

    QScrollBar* bar = pane->verticalScrollBar();
    bar->setValue(bar->maximum());
    pane->horizontalScrollBar()->setValue(0);
}

QString PaneText(const QPlainTextEdit* pane)
{
    return pane->toPlainText();
}

} // namespace qlx::ui
