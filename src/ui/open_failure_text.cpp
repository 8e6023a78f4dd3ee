#include "ui/open_failure_text.h"

#include "ui/model/open_failure_words.h"

namespace qlx::ui
{

QString OpenFailureText(const SPortFailure& failure)
{
    return QString::fromStdString(OpenFailureWords(failure));
}

} // namespace qlx::ui
