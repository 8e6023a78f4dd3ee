// The settings page's controls that show a station's settings, with the
// model's name for each.
#pragma once

#include "win/resource.h"

#include "pages/settings_page_model.h"
#include "protocol/settings_table.h"

#include <cstdint>

namespace qlx::win
{

struct SControlOf {
    int id;
    pages::EControl control;
};

inline constexpr SControlOf kSettingControls[] = {
    {IDC_CHANNEL, pages::EControl::kChannel}, {IDC_PASSWORD, pages::EControl::kPassword},
    {IDC_SCENE, pages::EControl::kScene},     {IDC_BG_SUPPRESS, pages::EControl::kBgSuppress},
    {IDC_ECHO, pages::EControl::kEcho},       {IDC_RETURN_VOLUME, pages::EControl::kReturnVolume},
    {IDC_POWER, pages::EControl::kPower},     {IDC_TALLY_TYPE, pages::EControl::kTallyType},
    {IDC_GPIO, pages::EControl::kGpio},       {IDC_BRAND, pages::EControl::kBrand},
    {IDC_MODEL, pages::EControl::kModel},
};

// The control's resource number.
constexpr int ControlId(pages::EControl control)
{
    for (const SControlOf& entry : kSettingControls)
        if (entry.control == control)
            return entry.id;
    return IDC_CHANNEL;
}

} // namespace qlx::win
