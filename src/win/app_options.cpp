/*
 * Turns the command-line words into option fields and supplies the usage text. Parsing stops at
 * the first argument it cannot take and returns a message for it; an empty string means success.
 */
#include "win/app_options.h"

namespace qlx::win
{

const char* AppUsage()
{
    return "QlxBsUserCfg.exe [--demo [--demo-family 0|1|2] [--demo-version XXXX]]\n\n"
           "  --demo            list a simulated base station first in the port list\n"
           "  --demo-family     its family: 0 TQLX-BS, 1 MRV-BS, 2 QLX-BS (default 2)\n"
           "  --demo-version    its four version characters (default 2334)\n";
}

// The list must not include the program name, as the first element is parsed too. Fields set
// before a failure stay set.
std::string ParseAppOptions(const std::vector<std::string>& arguments, SAppOptions* options)
{
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
        if (argument == "--demo") {
            options->demo = true;
        } else if (argument == "--demo-family" && hasValue) {
            // Stepping k here keeps the loop from reading the value as an option.
            const std::string& value = arguments[++k];
            if (value != "0" && value != "1" && value != "2")
                return "--demo-family takes 0, 1 or 2.";
            // The check above leaves a single digit, so '2' - '0' gives 2.
            options->demoFamily = value[0] - '0';
        } else if (argument == "--demo-version" && hasValue) {
            const std::string& value = arguments[++k];
            if (value.size() != 4)
                return "--demo-version takes four characters.";
            options->demoVersion = value;
        } else {
            return "Unknown option: " + argument;
        }
    }
    return {};
}

} // namespace qlx::win
