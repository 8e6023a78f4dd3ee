#include "win/settings_lists.h"

#include "win/resource.h"

#include "protocol/settings_table.h"

namespace qlx::win
{

namespace
{

// The member whose values a list offers. Background suppression is one list
// for two members: item k is level k, item 0 is "off".
const char* MemberOfList(int controlId)
{
    switch (controlId) {
    case IDC_SCENE:
        return "sceneLevel";
    case IDC_BG_SUPPRESS:
        return "bgSuppressLevel";
    case IDC_ECHO:
        return "echoCancel";
    case IDC_RETURN_VOLUME:
        return "returnVolume";
    case IDC_POWER:
        return "powerLevel";
    case IDC_GPIO:
        return "gpioType";
    case IDC_TALLY_TYPE:
        return "tallyType";
    default:
        return nullptr;
    }
}

} // namespace

std::vector<std::string> FixedListItems(int controlId)
{
    const char* name = MemberOfList(controlId);
    const SSettingInfo* member = name != nullptr ? FindSetting(name) : nullptr;
    if (member == nullptr)
        return {};
    return {member->items.begin(), member->items.end()};
}

const std::vector<int>& FixedListControls()
{
    static const std::vector<int> controls = {IDC_SCENE,         IDC_BG_SUPPRESS, IDC_ECHO,
                                              IDC_RETURN_VOLUME, IDC_POWER,       IDC_GPIO,
                                              IDC_TALLY_TYPE};
    return controls;
}

} // namespace qlx::win
