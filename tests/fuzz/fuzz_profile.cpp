// Profiles are JSON files from anywhere and NAME=VALUE text is typed or
// pasted: any bytes must give either settings in range or one readable
// message.
#include "catalogue/text_encoding.h"
#include "cli/profile.h"
#include "cli/setting_members.h"
#include "fuzz_support.h"
#include "protocol/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

using qlx::fuzz::Require;

namespace
{

void RequireReadable(const std::string& message)
{
    Require(qlx::IsValidUtf8(message), "a message is UTF-8");
    Require(message.size() < 1024, "a message has a sensible length");
}

void RequireInRange(const qlx::cli::SAssignment& change)
{
    Require(change.member != nullptr, "a change names its member");
    Require(qlx::InSettingRange(*qlx::FindSettingRange(change.member->field), change.value),
            "an accepted value is in range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the parser: a profile, or NAME=VALUE text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        qlx::cli::SAssignment change;
        const std::string message = qlx::cli::ParseAssignment(text, &change);
        if (message.empty())
            RequireInRange(change);
        else
            RequireReadable(message);
        return 0;
    }
    qlx::cli::SProfile profile;
    const std::string message = qlx::cli::ParseProfile(text, "fuzz.json", &profile);
    if (!message.empty()) {
        RequireReadable(message);
        return 0;
    }
    for (const qlx::cli::SAssignment& change : profile.assignments)
        RequireInRange(change);
    if (profile.family)
        Require(*profile.family >= 0 && *profile.family <= 2, "the family is one of three");
    return 0;
}
