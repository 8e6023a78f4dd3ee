/*
 * Turns a port failure into the operator's words and into fixed names for logs. A known cause has
 * its own wording; kOther goes through SystemFailureWords, which asks the platform's detail
 * functions for the system's text and its kind and joins the two. The functions keep no state, and
 * an unrecognised failure falls back to the system's text alone.
 */
#include "link/port_failure.h"

namespace qlx
{

namespace
{

using detail::ESystemFailure;

// kUnknown gets an empty string; Worded handles that kind before it calls here.
const char* KindWords(ESystemFailure kind)
{
    switch (kind) {
    case ESystemFailure::kNoDevice:
        return "没有这个设备";
    case ESystemFailure::kDeviceBusy:
        return "设备正忙";
    case ESystemFailure::kInUse:
        return "设备正被其他程序使用";
    case ESystemFailure::kNoPermission:
        return "没有权限";
    case ESystemFailure::kIoError:
        return "输入/输出错误，适配器可能已拔出";
    case ESystemFailure::kNotSerial:
        return "不是串口设备";
    case ESystemFailure::kLineSettings:
        return "端口不接受这些线路设置";
    case ESystemFailure::kUnknown:
        break;
    }
    return "";
}

// kDeviceBusy with "Device or resource busy" gives "设备正忙（Device or resource busy）".
std::string Worded(ESystemFailure kind, const std::string& system)
{
    if (kind == ESystemFailure::kUnknown)
        return system;
    return std::string(KindWords(kind)) + "（" + system + "）";
}

} // namespace

// PortFailureFromName reads these names back, so each must stay distinct.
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

// Compares with PortFailureName's output, so the spelling is kept in one place. A new cause must
// join this list, or its name reads back as kOther.
EPortFailure PortFailureFromName(std::string_view name)
{
    for (EPortFailure cause :
         {EPortFailure::kNone, EPortFailure::kNoSuchPort, EPortFailure::kBusy,
          EPortFailure::kPermission, EPortFailure::kLineSettings, EPortFailure::kLost})
        if (name == PortFailureName(cause))
            return cause;
    return EPortFailure::kOther;
}

std::string PortFailureWords(const SPortFailure& failure)
{
    switch (failure.cause) {
    case EPortFailure::kNone:
        return {};
    case EPortFailure::kNoSuchPort:
        return "没有这个端口";
    case EPortFailure::kBusy:
        return "端口被占用";
    case EPortFailure::kPermission:
        return "没有权限";
    case EPortFailure::kLineSettings:
        return "端口参数设置失败";
    case EPortFailure::kLost:
        return "端口已断开";
    case EPortFailure::kOther:
        break;
    }
    return SystemFailureWords(failure.systemCode, failure.systemText);
}

std::string SystemFailureWords(int systemCode, const std::string& systemText)
{
    // Text the caller passes wins; the code is looked up only when there is none, and code 0
    // counts as no code.
    const std::string system =
        systemText.empty() && systemCode != 0 ? detail::SystemFailureText(systemCode) : systemText;
    if (system.empty())
        return {};
    // The text names exactly what the system said; the number still tells
    // when the text is one the table does not hold (another language).
    ESystemFailure kind = detail::SystemFailureKindOfText(system);
    if (kind == ESystemFailure::kUnknown && systemCode != 0)
        kind = detail::SystemFailureKind(systemCode);
    return Worded(kind, system);
}

std::string SystemFailureWords(const std::string& systemText)
{
    return SystemFailureWords(0, systemText);
}

// For kOther the words already contain the system's text, so it isn't added a second time.
// "unknown error" appears when kOther comes with neither text nor code. For other causes a missing
// text leaves the words alone; the code isn't looked up.
std::string PortFailureText(const SPortFailure& failure)
{
    if (failure.cause == EPortFailure::kNone)
        return {};
    const std::string words = PortFailureWords(failure);
    if (failure.cause == EPortFailure::kOther || failure.systemText.empty())
        return words.empty() ? std::string("unknown error") : words;
    return words + "（" + failure.systemText + "）";
}

} // namespace qlx
