// Writing the event stream.
#include "cli/event_writer.h"

#include "cli/console.h"

#include <cstdio>

namespace qlx::cli
{

void CEvents::Emit(const char* name, const Json& fields)
{
    if (!m_enabled)
        return;
    Json event = Json::object();
    event["event"] = name;
    event["time"] = ConsoleTimeOfDay();
    for (const auto& [key, value] : fields.items())
        event[key] = value;
    // Texts from the station or the system may hold bytes that are not
    // UTF-8; the line must stay valid JSON whatever they hold.
    std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::lock_guard lock(m_lock);
    // A reader that went away makes this fail (SIGPIPE is ignored); the
    // run goes on and ends in order.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace qlx::cli
