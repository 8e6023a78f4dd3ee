#include "pages/open_failure_words.h"

#include "platform/platform.h"

namespace qlx::pages
{

std::string OpenFailureWords(const SPortFailure& failure)
{
    const std::string title = "端口打开失败";
    const std::string& system = failure.systemText;
    // The system's own text stays beside the Chinese words, for whoever
    // searches for it or reads it to a colleague on the phone.
    const std::string bracket = system.empty() ? std::string() : "（" + system + "）";
    std::string why;
    switch (failure.cause) {
    case EPortFailure::kNone:
        return title;
    case EPortFailure::kPermission:
        why = "没有权限使用该端口" + bracket + "。";
        // Only where a group decides who may use serial ports (Linux).
        if (*PlatformPermissionAdvice() != '\0')
            why += "\n当前用户不在 dialout 组中。请执行以下命令，然后注销并重新登录：\n"
                   "sudo usermod -aG dialout $USER";
        break;
    case EPortFailure::kBusy:
        why = "该端口正被其他程序使用，请先关闭那个程序" + bracket + "。";
        break;
    case EPortFailure::kNoSuchPort:
        why = "没有这个设备：请检查端口名称，以及串口适配器是否已插好" + bracket + "。";
        break;
    case EPortFailure::kLineSettings:
        why = "不是串口设备" + bracket + "：端口不接受串口的线路设置。";
        break;
    case EPortFailure::kLost:
        why = "端口已断开" + bracket + "。";
        break;
    case EPortFailure::kOther:
        why = system.empty() ? std::string("未知错误")
                             : SystemFailureWords(failure.systemCode, failure.systemText);
        break;
    }
    return title + "\n\n" + why;
}

std::string ProductionHoldsPortWords(const std::string& portName)
{
    return "端口打开失败\n\n" + portName +
           " 正由本程序“批量配置”页的批量配置使用。请先在该页按“停止”，等它结束后再打开。";
}

} // namespace qlx::pages
