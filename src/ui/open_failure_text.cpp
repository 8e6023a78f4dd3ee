#include "ui/open_failure_text.h"

#include "ui/model/system_failure_words.h"

#include <cerrno>
#include <cstring>

namespace qlx::ui
{

QString OpenFailureText(int error)
{
    const QString title = QStringLiteral("端口打开失败");
    QString why;
    switch (error) {
    case 0:
        return title;
    case EACCES:
    case EPERM:
        why = QStringLiteral("没有权限使用该端口：当前用户不在 dialout 组中。\n"
                             "请执行以下命令，然后注销并重新登录：\n"
                             "sudo usermod -aG dialout $USER");
        break;
    case EBUSY:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
        why = QStringLiteral("该端口正被其他程序使用，请先关闭那个程序。");
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        why = QStringLiteral("没有这个设备：请检查端口名称，以及串口适配器是否已插好。");
        break;
    default:
        why = QString::fromStdString(SystemFailureWords(error));
        break;
    }
    return title + QStringLiteral("\n\n") + why;
}

} // namespace qlx::ui
