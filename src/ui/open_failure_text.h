// Why a port did not open, in words the operator can act on.
#pragma once

#include <QString>

namespace qlx::ui
{

// The message shown when SerialOpen fails: "端口打开失败" and, on a further
// line, the reason for the errno that SerialLastError kept (no permission:
// the dialout group and the command that adds the user to it; held by another
// program; no such device; otherwise the system's own text). `error` 0 gives
// the bare message.
QString OpenFailureText(int error);

} // namespace qlx::ui
