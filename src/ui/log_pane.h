// The read-only log panes of the two pages.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace qlx::ui
{

// Appends `text` at the end of `pane` and scrolls to its last line. The
// station's texts carry their own "\r\n"; each becomes a line break, a lone
// "\r" or "\n" is dropped, and a text without "\r\n" is continued by the next
// text on the same line. Cost is
// that of the new text only, however long the pane has grown.
void AppendToPane(QPlainTextEdit* pane, const QString& text);

// Whether a pane's line tells of something that went wrong: drawn in the
// failure colour.
bool TellsOfAFailure(const QString& line);

// The whole text of a pane with its line breaks as "\n" (tests).
QString PaneText(const QPlainTextEdit* pane);

} // namespace qlx::ui
