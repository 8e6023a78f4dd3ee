/*
 * Ignores import commands, gives an empty status and passes on only append-log texts.
 */
#include "win/model_seams.h"

namespace qlx::win::seams
{

void ImportCommand(int) {}

std::string ImportStatusText()
{
    return {};
}

std::string ImportLogText(const SNotification& note)
{
    return note.code == WM_IMP_APPENDLOG ? note.text : std::string();
}

} // namespace qlx::win::seams
