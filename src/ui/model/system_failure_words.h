// The common system failures of a serial port in Chinese, with the system's
// own text kept in brackets for whoever searches for it. Keyed on the errno
// or on the system's text as the link reports it today.
#pragma once

#include <string>

namespace qlx::ui
{

// "没有这个设备（No such device）". An errno this list does not know gives
// the system's text alone; 0 gives "".
std::string SystemFailureWords(int error);

// The same for a system text (strerror) as the link-loss report carries it;
// a text this list does not know is returned as it stands.
std::string SystemFailureWords(const std::string& systemText);

} // namespace qlx::ui
