// The tool's icon (a base station sending radio waves), built into the program.
#pragma once

#include <QIcon>

namespace qlx::ui
{

// Every size of the icon; user-interface thread.
QIcon AppIcon();

} // namespace qlx::ui
