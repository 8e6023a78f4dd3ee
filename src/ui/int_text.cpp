#include "ui/int_text.h"

namespace qlx::ui
{

bool ParseLeadingInt(const QString& text, int* value)
{
    // Characters, not bytes, are counted: the first 63 of them are read.
    return pages::ParseLeadingInt(text.left(kIntFieldReadMax).toStdString(), value);
}

} // namespace qlx::ui
