// What 设置 (and saving a profile) checks before it takes the settings
// controls: every value the page cannot take, named at once, so that a
// station read back with several values out of range is not answered one
// box at a time. Toolkit-free and stateless: the page model asks with what
// its controls hold and what the station held.
#pragma once

#include "pages/settings_controls.h"
#include "pages/settings_page_view.h"

#include <optional>

namespace qlx::pages
{

// The message that names every problem of `controls` for a station of
// `family` at `version` whose last read-back gave `station`; nullopt when
// the controls can be taken whole. A value the station left empty or holds
// outside a list is named as such (before the edits' own check), an edit
// that holds no integer or one out of its setting's range by its own words.
// One problem alone comes up over its field (its text selected when it is
// an edit's); several are listed, and the focus goes to the first.
std::optional<SPageMessage> SetProblems(const SControlState& controls, const SBsSettings& station,
                                        int family, int version);

// The integers the two edits hold, when they do: the channel box is read
// before the password's, as it always was, and a password refused still
// leaves the channel typed taken. Each stays as it was when its box holds no
// integer.
void TakeEditValues(const SControlState& controls, int* channel, int* password);

} // namespace qlx::pages
