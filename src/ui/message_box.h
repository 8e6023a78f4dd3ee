// Message boxes of the pages, behind one call that the tests can replace.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace qlx::ui
{

// Shows `text` in a modal box with an OK button and `icon`, captioned with the
// application's name and owned by `parent`. User-interface thread.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// Replaces the box (tests record the texts instead of showing them); an empty
// function puts the real box back.
using MessageHook =
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& text)>;
void SetMessageHook(MessageHook hook);

} // namespace qlx::ui
