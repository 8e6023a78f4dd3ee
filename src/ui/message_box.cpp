/*
 * Puts up modal message, question and choice boxes and turns the clicked button into a bool or an
 * index. Three function-local statics hold the replacement hooks; each asking or showing call
 * looks at its own hook first and, when one is set, builds no box at all. Otherwise the call
 * blocks in exec() until the box is closed. The hooks are plain shared state without a lock, so
 * they are set and used on one thread.
 */
#include "ui/message_box.h"

#include "pages/answer_keys.h"


#include "qlxbs_version.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>

#include <vector>

namespace qlx::ui
{
namespace
{

// The boxes are captioned with the product's name, as the window's title
// says it, not with the program file's name.
QString productName()
{
    return QString::fromUtf8(QLXBS_PRODUCT_NAME);
}

MessageHook& hook()
{
    static MessageHook installed;
    return installed;
}

QuestionHook& questionHook()
{
    static QuestionHook installed;
    return installed;
}

// The buttons' access keys by place (pages/answer_keys.h).
QString withButtonKey(const QString& text, int index)
{
    return QString::fromStdString(pages::WithAnswerKey(text.toStdString(), index));
}

ChoiceHook& choiceHook()
{
    static ChoiceHook installed;
    return installed;
}

} // namespace

bool AskQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no)
{
    // The hook gets no button captions, so a replacement cannot tell which words were offered.
    if (questionHook())
        return questionHook()(parent, text);
    QMessageBox box(QMessageBox::Warning, productName(), text, QMessageBox::NoButton, parent);
    QAbstractButton* yesButton = box.addButton(withButtonKey(yes, 0), QMessageBox::DestructiveRole);
    QPushButton* noButton = box.addButton(withButtonKey(no, 1), QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Compared by pointer: Escape or the close box counts as noButton and gives false.
    return box.clickedButton() == yesButton;
}

void SetQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}

int AskChoice(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex,
              int escapeIndex)
{
    if (choiceHook())
        return choiceHook()(parent, text, buttons, defaultIndex);
    QMessageBox box(QMessageBox::Question, productName(), text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> added;
    // The escape test comes first, so an index that is both escape and default gets RejectRole.
    // With three buttons, default 0 and escape 2, the roles are Accept, Destructive, Reject.
    for (int k = 0; k < buttons.size(); ++k) {
        // The roles only place the buttons; which one was clicked is what counts.
        const QMessageBox::ButtonRole role = k == escapeIndex    ? QMessageBox::RejectRole
                                             : k == defaultIndex ? QMessageBox::AcceptRole
                                                                 : QMessageBox::DestructiveRole;
        added.push_back(box.addButton(withButtonKey(buttons[k], k), role));
    }
    // An index outside the list, such as -1, sets no button here and leaves the choice to Qt.
    if (defaultIndex >= 0 && defaultIndex < static_cast<int>(added.size()))
        box.setDefaultButton(added[defaultIndex]);
    if (escapeIndex >= 0 && escapeIndex < static_cast<int>(added.size()))
        box.setEscapeButton(added[escapeIndex]);
    box.exec();
    // `added` keeps the order of `buttons`, so the position found is the caller's index wherever
    // the platform placed the button.
    for (size_t k = 0; k < added.size(); ++k) {
        if (box.clickedButton() == added[k])
            return static_cast<int>(k);
    }
    return escapeIndex;
}

void SetChoiceHook(ChoiceHook hook)
{
    choiceHook() = std::move(hook);
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (hook()) {
        hook()(parent, icon, text);
        return;
    }
    QMessageBox box(icon, productName(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void SetMessageHook(MessageHook newHook)
{
    hook() = std::move(newHook);
}

} // namespace qlx::ui
