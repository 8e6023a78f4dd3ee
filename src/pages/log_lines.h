// The lines of the pages' log panes as both windows show them.
#pragma once

#include <string_view>

namespace qlx::pages
{

// Whether a pane's line tells of something that went wrong: both windows draw
// it in the status line's failure colour, so that it stands out among the
// steps that went through. `line` is UTF-8, one line without its "\r\n".
bool TellsOfAFailure(std::string_view line);

} // namespace qlx::pages
