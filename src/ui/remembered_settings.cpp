/*
 * Reads and writes text values through a short-lived QSettings object per call, keeping no copy
 * here.
 */
#include "ui/remembered_settings.h"

#include <QSettings>

namespace qlx::ui
{

std::string RememberedSettings::Get(const std::string& key) const
{
    // A missing key gives an empty string.
    return QSettings().value(QString::fromStdString(key)).toString().toStdString();
}

void RememberedSettings::Set(const std::string& key, const std::string& value)
{
    QSettings().setValue(QString::fromStdString(key), QString::fromStdString(value));
}

} // namespace qlx::ui
