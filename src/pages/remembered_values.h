// What the window remembers between runs (the port used last, the folder of
// the last profile, whether to verify after a write, the folder of the last
// script imported), behind a store that
// each front end keeps where its system keeps such things. The keys are the
// ones the window has always used, so that an operator's values survive an
// update.
#pragma once

#include <string>

namespace qlx::pages
{

class IRememberedValues
{
public:
    virtual ~IRememberedValues() = default;
    // "" when nothing is remembered under `key`.
    virtual std::string Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const std::string& value) = 0;
};

// The keys of the settings page.
inline constexpr const char* kLastPortKey = "port/last";
inline constexpr const char* kProfileFolderKey = "profile/folder";
inline constexpr const char* kVerifyAfterWriteKey = "settings/verifyAfterWrite";
// The import page's: the folder of the script chosen last.
inline constexpr const char* kScriptFolderKey = "import/folder";

} // namespace qlx::pages
