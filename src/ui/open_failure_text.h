// Why a port did not open, as the Qt window shows it.
#pragma once

#include "link/port_failure.h"

#include <QString>

namespace qlx::ui
{

// OpenFailureWords (pages/open_failure_words.h) as a QString.
QString OpenFailureText(const SPortFailure& failure);

} // namespace qlx::ui
