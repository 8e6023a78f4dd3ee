// The settings page model: the switcher lists (CSwitcherLists) on the page,
// what they select and the defaults a chosen brand or model brings.
#include "pages/settings_page_model.h"

namespace qlx::pages
{

// Fills the brand and model lists from the switcher catalogue and sets their selections. Filling a
// list leaves it at -1, so callers select an item afterwards, and the model list is filled for one
// brand slot.
void SettingsPageModel::LoadCatalogue(int family)
{
    m_switcher.Load(m_options.cataloguePath(family));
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
    // With no station values on the page, the new lists stay unselected and the controls are
    // cleared; otherwise the selections are rebuilt from m_settings.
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
    m_switcher.FillBrands(shownBrand);
    Select(EControl::kBrand, -1);
}

void SettingsPageModel::FillModelList(int brandSlot, int shownModel)
{
    m_switcher.FillModels(brandSlot, shownModel);
    Select(EControl::kModel, -1);
}

void SettingsPageModel::SelectDefaults(
    const std::optional<CSwitcherLists::STallyDefaults>& defaults)
{
    // No defaults leaves the tally type and GPIO as they stand.
    if (!defaults)
        return;
    Select(EControl::kTallyType, defaults->tallyType);
    Select(EControl::kGpio, defaults->gpioType);
}

void SettingsPageModel::BrandChosen(int brand)
{
    // Choosing brand 2 lists its models, selects model 0, then applies brand 2's defaults.
    FillModelList(brand, 0);
    Select(EControl::kModel, 0);
    SelectDefaults(m_switcher.BrandDefaults(brand));
}

void SettingsPageModel::ModelChosen(int model)
{
    // The brand comes from m_controls, so it must be selected there first.
    SelectDefaults(
        m_switcher.ModelDefaults(m_controls.indices[static_cast<int>(EControl::kBrand)], model));
}

} // namespace qlx::pages
