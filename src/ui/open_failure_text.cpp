#include "ui/open_failure_text.h"

#include "platform/platform.h"

namespace qlx::ui
{

QString OpenFailureText(const SPortFailure& failure)
{
    const QString title = QStringLiteral("端口打开失败");
    const QString system = QString::fromStdString(failure.systemText);
    // The system's own text stays beside the Chinese words, for whoever
    // searches for it or reads it to a colleague on the phone.
    const QString bracket = system.isEmpty() ? QString() : QStringLiteral("（%1）").arg(system);
    QString why;
    switch (failure.cause) {
    case EPortFailure::kNone:
        return title;
    case EPortFailure::kPermission:
        why = QStringLiteral("没有权限使用该端口") + bracket + QStringLiteral("。");
        // Only where a group decides who may use serial ports (Linux).
        if (*PlatformPermissionAdvice() != '\0')
            why +=
                QStringLiteral("\n当前用户不在 dialout 组中。请执行以下命令，然后注销并重新登录：\n"
                               "sudo usermod -aG dialout $USER");
        break;
    case EPortFailure::kBusy:
        why = QStringLiteral("该端口正被其他程序使用，请先关闭那个程序") + bracket +
              QStringLiteral("。");
        break;
    case EPortFailure::kNoSuchPort:
        why = QStringLiteral("没有这个设备：请检查端口名称，以及串口适配器是否已插好") + bracket +
              QStringLiteral("。");
        break;
    case EPortFailure::kLineSettings:
        why = QStringLiteral("不是串口设备") + bracket +
              QStringLiteral("：端口不接受串口的线路设置。");
        break;
    case EPortFailure::kLost:
        why = QStringLiteral("端口已断开") + bracket + QStringLiteral("。");
        break;
    case EPortFailure::kOther:
        why = system.isEmpty() ? QStringLiteral("未知错误")
                               : QString::fromStdString(
                                     SystemFailureWords(failure.systemCode, failure.systemText));
        break;
    }
    return title + QStringLiteral("\n\n") + why;
}

} // namespace qlx::ui
