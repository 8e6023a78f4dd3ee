// The questions the import page of this window will ask its page model once
// it is wired to it (the settings and production pages and the close of the
// window already ask theirs). Each function below stands in for one such
// question; the page calls nothing else for these decisions. What each
// returns now is the least that keeps the window usable: no decision of the
// Qt page is repeated here.
#pragma once

#include "protocol/notify.h"

#include <string>

namespace qlx::win::seams
{

// ---- Import page (导入配置) -----------------------------------------------------

// What a press of 打开 or 导入 does. Now: nothing.
void ImportCommand(int controlId);
// The import page's status line. Now: empty.
std::string ImportStatusText();
// The text its log pane gets for a notification ("" for none). Now: the
// text of WM_IMP_APPENDLOG as it came.
std::string ImportLogText(const SNotification& note);

} // namespace qlx::win::seams
