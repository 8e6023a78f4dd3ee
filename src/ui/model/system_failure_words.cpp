/*
 * Puts a Chinese phrase in front of the system's own error text, found by a linear search of one
 * table. The search compares errno values or the strerror text of each entry, so both overloads
 * share the same phrases.
 */
#include "ui/model/system_failure_words.h"

#include <cerrno>
#include <cstring>

namespace qlx::ui
{
namespace
{

struct SFailure {
    int error;
    const char* words;
};

constexpr SFailure kFailures[] = {
    {ENOENT, "没有这个设备"},
    {ENODEV, "没有这个设备"},
    {ENXIO, "没有这个设备"},
    {EBUSY, "设备正忙"},
    {EAGAIN, "设备正被其他程序使用"},
    {EACCES, "没有权限"},
    {EPERM, "没有权限"},
    {EIO, "输入/输出错误，适配器可能已拔出"},
    {ENOTTY, "不是串口设备"},
    {EINVAL, "端口不接受这些线路设置"},
};

} // namespace

std::string SystemFailureWords(int error)
{
    if (error == 0)
        return {};
    // Copied at once, since a later strerror call may overwrite the returned buffer.
    const std::string system = std::strerror(error);
    for (const SFailure& failure : kFailures)
        if (failure.error == error)
            return std::string(failure.words) + "（" + system + "）";
    return system;
}

std::string SystemFailureWords(const std::string& systemText)
{
    // Only the whole text matches, in the current locale's wording.
    for (const SFailure& failure : kFailures)
        if (systemText == std::strerror(failure.error))
            return std::string(failure.words) + "（" + systemText + "）";
    return systemText;
}

} // namespace qlx::ui
