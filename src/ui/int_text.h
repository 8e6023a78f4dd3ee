// Reading an integer the operator typed into a Qt field, the way the
// settings page's data exchange has always read it (the page model reads
// its own copy of the text the same way).
#pragma once

#include "pages/settings_controls.h"
#include "ui/page_layer.h"

#include <QString>

namespace qlx::ui
{

// ParseLeadingInt of the model on a field's text.
bool ParseLeadingInt(const QString& text, int* value);

} // namespace qlx::ui
