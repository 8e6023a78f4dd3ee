#include "link/port_failure.h"

#include "platform/platform.h"

namespace qlx
{

const char* PortFailureName(EPortFailure cause)
{
    switch (cause) {
    case EPortFailure::kNone:
        return "none";
    case EPortFailure::kNoSuchPort:
        return "no-such-port";
    case EPortFailure::kBusy:
        return "busy";
    case EPortFailure::kPermission:
        return "permission";
    case EPortFailure::kLineSettings:
        return "line-settings";
    case EPortFailure::kLost:
        return "lost";
    case EPortFailure::kOther:
        return "other";
    }
    return "other";
}

std::string PortFailureText(const SPortFailure& failure)
{
    const std::string system =
        failure.systemText.empty() ? std::string("unknown error") : failure.systemText;
    switch (failure.cause) {
    case EPortFailure::kNone:
        return {};
    case EPortFailure::kNoSuchPort:
        return "没有这个端口: no such device (is the adapter plugged in, is the name right? "
               "`qlxbs-cli ports` lists the ports)";
    case EPortFailure::kBusy:
        return "端口被占用: the port is busy: another program holds it (close that program, or "
               "the other qlxbs-cli on this port)";
    case EPortFailure::kPermission:
        return std::string("没有权限: permission denied") + PlatformPermissionAdvice();
    case EPortFailure::kLineSettings:
        return "端口参数设置失败: the line settings were refused (" + system +
               "): is it a serial port?";
    case EPortFailure::kLost:
        return "端口已断开: the port went away (" + system + ")";
    case EPortFailure::kOther:
        return system;
    }
    return system;
}

} // namespace qlx
