// UTF-8 and UTF-16 text for the Windows calls of the core (Windows only).
#pragma once

#include <string>

namespace qlx
{

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// The system's text for a GetLastError number, in UTF-8, without the line
// end FormatMessage adds.
std::string WindowsErrorText(unsigned long error);

} // namespace qlx
