// What the window remembers between runs (the port used last, the profile
// folder, verify after write), kept where Windows programs keep such things:
// under HKEY_CURRENT_USER\Software\qlxbs\QlxBsUserCfg, one string value per
// key, named as the Qt window names its settings.
#pragma once

#include "pages/remembered_values.h"

namespace qlx::win
{

class CRegistryValues final : public pages::IRememberedValues
{
public:
    std::string Get(const std::string& key) const override;
    void Set(const std::string& key, const std::string& value) override;
};

} // namespace qlx::win
