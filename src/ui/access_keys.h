// The access keys of the pages' buttons, written after their texts.
#pragma once

#include <QString>

namespace qlx::ui
{

// The page layer's WithAccessKey for Qt's strings: "读取" + 'R' -> "读取(&R)",
// "保存配置…" + 'P' -> "保存配置(&P)…".
QString WithAccessKey(const QString& text, char key);

} // namespace qlx::ui
