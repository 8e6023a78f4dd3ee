// Reading an integer the operator typed, the way the settings page's data
// exchange has always read it.
#pragma once

#include <QString>

namespace qlx::ui
{

// Only this many characters of a field are read.
inline constexpr int kIntFieldReadMax = 63;

// Reads the integer at the start of `text`: optional blanks, an optional sign,
// then at least one digit; whatever follows the digits is ignored ("12abc"
// reads as 12). Only the first 63 characters are looked at. Returns false when
// no digit stands where one is due ("abc", ""). A number beyond the 32-bit
// range is clamped to it, so that the range check that follows refuses it.
bool ParseLeadingInt(const QString& text, int* value);

} // namespace qlx::ui
