// Why a port did not open, in words the operator can act on.
#pragma once

#include "link/port_failure.h"

#include <string>

namespace qlx::pages
{

// The message shown when SerialOpen fails: "端口打开失败" and, on a further
// line, what the cause that the core chose means for the operator (no such
// port; held by another program; no permission, with the dialout group and
// the command that adds the user to it where a group decides; line settings
// refused; otherwise the system's own text), with the system's text in
// brackets. The cause, not errno, decides, so the words are the same on
// Linux and Windows. kNone gives the bare message.
std::string OpenFailureWords(const SPortFailure& failure);

// The cause alone, on one line and without a full stop, for the status line
// that keeps it once the message box has gone: "没有权限使用该端口（Permission
// denied）". kNone gives "".
std::string OpenFailureCause(const SPortFailure& failure);

// The message for a port that a worker of this window's own production run
// holds (the 批量配置 tab): where it is in use and how to free it.
std::string ProductionHoldsPortWords(const std::string& portName);

} // namespace qlx::pages
