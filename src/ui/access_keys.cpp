/*
 * Converts Qt strings to UTF-8 and back around the page layer's function.
 */
#include "ui/access_keys.h"

#include "pages/answer_keys.h"

namespace qlx::ui
{

QString WithAccessKey(const QString& text, char key)
{
    return QString::fromStdString(pages::WithAccessKey(text.toStdString(), key));
}

} // namespace qlx::ui
