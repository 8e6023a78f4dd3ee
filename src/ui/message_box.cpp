#include "ui/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>

namespace qlx::ui
{
namespace
{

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

} // namespace

bool AskQuestion(QWidget* parent, const QString& text, const QString& yes, const QString& no)
{
    if (questionHook())
        return questionHook()(parent, text);
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, parent);
    QAbstractButton* yesButton = box.addButton(yes, QMessageBox::DestructiveRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

void SetQuestionHook(QuestionHook hook)
{
    questionHook() = std::move(hook);
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    if (hook()) {
        hook()(parent, icon, text);
        return;
    }
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

void SetMessageHook(MessageHook newHook)
{
    hook() = std::move(newHook);
}

} // namespace qlx::ui
