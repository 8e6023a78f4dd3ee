/*
 * Converts the page layer's words for a failed open from UTF-8 to QString.
 */
#include "ui/open_failure_text.h"

#include "pages/open_failure_words.h"
#include "ui/page_layer.h"

namespace qlx::ui
{

QString OpenFailureText(const SPortFailure& failure)
{
    return QString::fromStdString(OpenFailureWords(failure));
}

} // namespace qlx::ui
