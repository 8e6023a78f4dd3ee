// The page layer's fixed words (pages/page_text.h) as the Qt window takes
// them: captions, tooltips and file filters.
#pragma once

#include "pages/page_text.h"
#include "protocol/settings_table.h"

#include <QString>

#include <vector>

namespace qlx::ui
{

// The caption of a control, with its access key: "读取(&R)".
QString QtCaption(pages::EPageControl control);
// What the control does, "" when the description says nothing.
QString QtTip(pages::EPageControl control);
// The form's label of a setting: the settings table's name and a colon,
// "功率调节：".
QString SettingLabel(ESetting setting);

// "基站配置 (*.json);;所有文件 (*)": each entry's name and its patterns in
// brackets, the entries apart by ";;".
QString QtFilter(const std::vector<pages::SFileFilter>& filters);

} // namespace qlx::ui
