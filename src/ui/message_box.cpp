#include "ui/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace qlx::ui
{
namespace
{

MessageHook& hook()
{
    static MessageHook installed;
    return installed;
}

} // namespace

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
