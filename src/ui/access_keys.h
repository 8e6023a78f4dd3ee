// The access keys of the pages' buttons, written after their texts.
#pragma once

#include <QString>

namespace qlx::ui
{

// `text` with its access key in brackets, the way Chinese programs write it:
// "读取" + 'R' -> "读取(&R)", and before a closing ellipsis "保存配置…" + 'P' ->
// "保存配置(&P)…". Alt with the letter then presses the control.
QString WithAccessKey(const QString& text, char key);

} // namespace qlx::ui
