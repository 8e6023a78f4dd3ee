// Message boxes of the pages, behind one call that the tests can replace.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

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

// Asks `text` with two buttons, `yes` and `no`; `no` is the default, so that
// Enter or Escape keeps things as they are. True when `yes` was chosen.
bool AskQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no);

// Replaces the question (tests answer it); an empty function puts the real
// box back.
using QuestionHook = std::function<bool(QWidget* parent, const QString& text)>;
void SetQuestionHook(QuestionHook hook);

// Asks `text` with one button per entry of `buttons` (the platform places
// them by role: the default as the accepting one, the escape one as the
// rejecting one); `defaultIndex` is the default (Enter), `escapeIndex` the
// one Escape and the close box mean. Returns the index of the button chosen.
int AskChoice(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex,
              int escapeIndex);

// Replaces the choice (tests answer it); an empty function puts the real box
// back.
using ChoiceHook = std::function<int(QWidget* parent, const QString& text,
                                     const QStringList& buttons, int defaultIndex)>;
void SetChoiceHook(ChoiceHook hook);

} // namespace qlx::ui
