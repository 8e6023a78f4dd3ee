/*
 * Turns the page layer's UTF-8 texts into QStrings and adds the punctuation the form and Qt's file
 * dialogs expect.
 */
#include "ui/page_text.h"

#include "protocol/settings_table.h"

#include <QStringList>

namespace qlx::ui
{

QString QtCaption(pages::EPageControl control)
{
    return QString::fromStdString(pages::Caption(control));
}

QString QtTip(pages::EPageControl control)
{
    return QString::fromUtf8(pages::PageControlText(control).tip);
}

QString SettingLabel(ESetting setting)
{
    return QString::fromUtf8(SettingInfo(setting).label) + QStringLiteral("：");
}

QString QtFilter(const std::vector<pages::SFileFilter>& filters)
{
    QStringList entries;
    // Patterns "*.a;*.b" under the name "X" become "X (*.a *.b)": Qt separates patterns by spaces
    // and entries by ";;".
    for (const pages::SFileFilter& filter : filters)
        entries
            << QString::fromUtf8(filter.name) + QStringLiteral(" (") +
                   QString::fromUtf8(filter.patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QStringLiteral(")");
    return entries.join(QStringLiteral(";;"));
}

} // namespace qlx::ui
