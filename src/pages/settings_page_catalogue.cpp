// The settings page model: the switcher catalogue behind the brand and model
// lists, and the defaults a chosen brand or model brings.
#include "pages/settings_page_model.h"

#include "protocol/settings_table.h"

#include <algorithm>

namespace qlx::pages
{
namespace
{

// An entry for a number the catalogue does not list: the station's value
// stays selectable, and the item's index stays the number written.
std::string NumberItem(int number)
{
    return "编号 " + std::to_string(number);
}

// Numbers beyond what the station can be set to are not padded: such a
// value selects nothing, as any value outside its list does.
int PaddedUpTo(int32_t SBsSettings::*member, int shown)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr && shown <= setting->maxValue ? shown : -1;
}

} // namespace

void SettingsPageModel::LoadCatalogue(int family)
{
    // A catalogue that cannot be read lists nothing: the brands of the file
    // read before (another family's, perhaps) must not name this station's
    // numbers. Its values are still shown and written, by number.
    const std::string path = m_options.cataloguePath(family);
    if (LoadTallyCfg(*m_catalogue, path.c_str()) != 0)
        FreeTallyCfg(*m_catalogue);
    TallyCopyToDisplay(*m_catalogue);
}

void SettingsPageModel::ShowSwitcher(const SBsSettings& record)
{
    const bool brandKnown = ControlKnown(EControl::kBrand, record);
    const bool modelKnown = ControlKnown(EControl::kModel, record);
    FillBrandList(brandKnown ? record.shownBrand : -1);
    FillModelList(brandKnown ? record.shownBrand : -1, modelKnown ? record.shownModel : -1);
    Select(EControl::kBrand, brandKnown ? record.shownBrand : -1);
    Select(EControl::kModel, modelKnown ? record.shownModel : -1);
}

void SettingsPageModel::ReloadCatalogue(int family)
{
    LoadCatalogue(family);
    if (!ValuesShown()) {
        FillBrandList(-1);
        ClearValues();
        return;
    }
    ShowSwitcher(m_settings);
    StationShown(ControlState());
}

void SettingsPageModel::FillBrandList(int shownBrand)
{
    m_brandItems.clear();
    for (int slot = 0; slot < m_catalogue->ShownCount(); ++slot)
        m_brandItems.push_back(m_catalogue->Shown(slot).name);
    const int last = PaddedUpTo(&SBsSettings::switcherBrand, shownBrand);
    for (int number = static_cast<int>(m_brandItems.size()); number <= last; ++number)
        m_brandItems.push_back(NumberItem(number));
    Select(EControl::kBrand, -1);
}

void SettingsPageModel::FillModelList(int brandSlot, int shownModel)
{
    m_modelItems.clear();
    Select(EControl::kModel, -1);
    if (brandSlot < 0)
        return;
    if (brandSlot < m_catalogue->ShownCount())
        for (const STallyModel* model = m_catalogue->Shown(brandSlot).models; model;
             model = model->next)
            m_modelItems.push_back(model->name);
    // A brand the catalogue lists without models, or does not list at all,
    // still has model 0 to write.
    const int last = std::max(PaddedUpTo(&SBsSettings::switcherModel, shownModel), 0);
    for (int number = static_cast<int>(m_modelItems.size()); number <= last; ++number)
        m_modelItems.push_back(NumberItem(number));
}

void SettingsPageModel::BrandChosen(int brand)
{
    FillModelList(brand, 0);
    Select(EControl::kModel, 0);
    if (brand >= 0 && brand < m_catalogue->ShownCount() && m_catalogue->Shown(brand).models) {
        const STallyModel* first = m_catalogue->Shown(brand).models;
        Select(EControl::kTallyType, first->defTallyType);
        Select(EControl::kGpio, first->defGpioType);
    }
}

void SettingsPageModel::ModelChosen(int model)
{
    // The catalogue's own numbers decide, not the positions in the lists.
    const int brand = m_indices[static_cast<int>(EControl::kBrand)];
    for (int slot = 0; slot < m_catalogue->BrandCount(); ++slot) {
        if (m_catalogue->Brand(slot).index != brand)
            continue;
        for (const STallyModel* entry = m_catalogue->Brand(slot).models; entry;
             entry = entry->next) {
            if (entry->index == model) {
                Select(EControl::kTallyType, entry->defTallyType);
                Select(EControl::kGpio, entry->defGpioType);
                return;
            }
        }
        return;
    }
}

} // namespace qlx::pages
