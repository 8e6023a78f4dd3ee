// The settings page's fixed lists, taken from the one table of the settings
// and the values an operator may choose (the command line refuses any value
// outside the same lists).
#pragma once

#include <string>
#include <vector>

namespace qlx::win
{

// The items of the list control `controlId` (IDC_SCENE ... IDC_GPIO), index 0
// first: the item index is the value stored in the settings record. Empty for
// a control without a fixed list.
std::vector<std::string> FixedListItems(int controlId);

// The controls that hold a fixed list, in the order the page fills them.
const std::vector<int>& FixedListControls();

} // namespace qlx::win
