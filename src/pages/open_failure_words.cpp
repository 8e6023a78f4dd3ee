#include "pages/open_failure_words.h"

#include "platform/platform.h"

namespace qlx::pages
{

std::string OpenFailureCause(const SPortFailure& failure)
{
    const std::string& system = failure.systemText;
    // The system's own text stays beside the Chinese words, for whoever
    // searches for it or reads it to a colleague on the phone.
    const std::string bracket = system.empty() ? std::string() : "（" + system + "）";
    switch (failure.cause) {
    case EPortFailure::kNone:
        return {};
    case EPortFailure::kPermission:
        return "没有权限使用该端口" + bracket;
    case EPortFailure::kBusy:
        return "该端口正被其他程序使用，请先关闭那个程序" + bracket;
    case EPortFailure::kNoSuchPort:
        return "没有这个设备：请检查端口名称，以及串口适配器是否已插好" + bracket;
    case EPortFailure::kLineSettings:
        return "不是串口设备" + bracket + "：端口不接受串口的线路设置";
    case EPortFailure::kLost:
        return "端口已断开" + bracket;
    case EPortFailure::kOther:
        break;
    }
    return system.empty() ? std::string("未知错误")
                          : SystemFailureWords(failure.systemCode, failure.systemText);
}

std::string OpenFailureWords(const SPortFailure& failure)
{
    const std::string title = "端口打开失败";
    if (failure.cause == EPortFailure::kNone)
        return title;
    // The system's words (kOther) are given as the system put them.
    std::string why =
        OpenFailureCause(failure) + (failure.cause == EPortFailure::kOther ? "" : "。");
    // Only where a group decides who may use serial ports (Linux).
    if (failure.cause == EPortFailure::kPermission && *PlatformPermissionAdvice() != '\0')
        why += "\n当前用户不在 dialout 组中。请执行以下命令，然后注销并重新登录：\n"
               "sudo usermod -aG dialout $USER";
    return title + "\n\n" + why;
}

std::string ProductionHoldsPortWords(const std::string& portName)
{
    return "端口打开失败\n\n" + portName +
           " 正由本程序“批量配置”页的批量配置使用。请先在该页按“停止”，等它结束后再打开。";
}

} // namespace qlx::pages
