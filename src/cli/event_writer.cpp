// Writing the event stream.
#include "cli/event_writer.h"

#include "cli/console.h"
#include "diag/log.h"

#include <cstdio>

namespace qlx::cli
{

void CEvents::Emit(profile::SEvent event)
{
    if (!m_enabled)
        return;
    if (event.time.empty())
        event.time = TimeOfDayNow();
    const std::string line = profile::EncodeEvent(event) + "\n";
    std::lock_guard lock(m_lock);
    // A reader that went away makes this fail (SIGPIPE is ignored); the
    // run goes on and ends in order.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace qlx::cli
