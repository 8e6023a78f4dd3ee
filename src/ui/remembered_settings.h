// The window's remembered values in QSettings, under the keys it has always
// used (the organisation and application names set in main()).
#pragma once

#include "pages/remembered_values.h"
#include "ui/page_layer.h"

namespace qlx::ui
{

class RememberedSettings final : public IRememberedValues
{
public:
    std::string Get(const std::string& key) const override;
    void Set(const std::string& key, const std::string& value) override;
};

} // namespace qlx::ui
