// The read-only log panes of the two pages.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace qlx::ui
{

// The pane itself: a read-only text that the operator can Tab into, select in
// and copy from. Its plain frame shows no focus in most styles, so while it
// has the focus it draws the frame the style gives a focused text field: the
// operator sees where Tab has gone, as on every other field of the window.
class LogPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogPane(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Appends `text` at the end of `pane` and scrolls to its last line. The
// station's texts carry their own "\r\n"; each becomes a line break, a lone
// "\r" or "\n" is dropped, and a text without "\r\n" is continued by the next
// text on the same line. Cost is
// that of the new text only, however long the pane has grown.
void AppendToPane(QPlainTextEdit* pane, const QString& text);

// The whole text of a pane with its line breaks as "\n" (tests).
QString PaneText(const QPlainTextEdit* pane);

} // namespace qlx::ui
