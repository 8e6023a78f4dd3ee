// The settings page's controls that show a station's settings, with the
// model's name for each.
#pragma once

#include "win/resource.h"

#include "ui/model/settings_page_model.h"

namespace qlx::win
{

struct SControlOf {
    int id;
    ui::EControl control;
};

inline constexpr SControlOf kSettingControls[] = {
    {IDC_CHANNEL, ui::EControl::kChannel}, {IDC_PASSWORD, ui::EControl::kPassword},
    {IDC_SCENE, ui::EControl::kScene},     {IDC_BG_SUPPRESS, ui::EControl::kBgSuppress},
    {IDC_ECHO, ui::EControl::kEcho},       {IDC_RETURN_VOLUME, ui::EControl::kReturnVolume},
    {IDC_POWER, ui::EControl::kPower},     {IDC_TALLY_TYPE, ui::EControl::kTallyType},
    {IDC_GPIO, ui::EControl::kGpio},       {IDC_BRAND, ui::EControl::kBrand},
    {IDC_MODEL, ui::EControl::kModel},
};

// The control's resource number.
constexpr int ControlId(ui::EControl control)
{
    for (const SControlOf& entry : kSettingControls)
        if (entry.control == control)
            return entry.id;
    return IDC_CHANNEL;
}

} // namespace qlx::win
