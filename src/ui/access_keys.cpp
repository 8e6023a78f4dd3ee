#include "ui/access_keys.h"

namespace qlx::ui
{

QString WithAccessKey(const QString& text, char key)
{
    const QString bracket = QStringLiteral("(&") + QLatin1Char(key) + QLatin1Char(')');
    const QChar ellipsis(0x2026);
    if (text.endsWith(ellipsis))
        return text.chopped(1) + bracket + ellipsis;
    return text + bracket;
}

} // namespace qlx::ui
