#include "pages/switcher_lists.h"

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

// Numbers beyond what the station can be set to are not padded.
int PaddedUpTo(int32_t SBsSettings::*member, int shown)
{
    const SSettingInfo* setting = FindSetting(member);
    return setting != nullptr && shown <= setting->maxValue ? shown : -1;
}

} // namespace

void CSwitcherLists::Load(const std::string& path)
{
    if (LoadTallyCfg(*m_catalogue, path.c_str()) != 0)
        FreeTallyCfg(*m_catalogue);
    TallyCopyToDisplay(*m_catalogue);
}

void CSwitcherLists::FillBrands(int shownBrand)
{
    m_brands.clear();
    for (int slot = 0; slot < m_catalogue->ShownCount(); ++slot)
        m_brands.push_back(m_catalogue->Shown(slot).name);
    const int last = PaddedUpTo(&SBsSettings::switcherBrand, shownBrand);
    for (int number = static_cast<int>(m_brands.size()); number <= last; ++number)
        m_brands.push_back(NumberItem(number));
}

void CSwitcherLists::FillModels(int brand, int shownModel)
{
    m_models.clear();
    if (brand < 0)
        return;
    if (brand < m_catalogue->ShownCount())
        for (const STallyModel* model = m_catalogue->Shown(brand).models; model;
             model = model->next)
            m_models.push_back(model->name);
    // A brand the catalogue lists without models, or does not list at all,
    // still has model 0 to write.
    const int last = std::max(PaddedUpTo(&SBsSettings::switcherModel, shownModel), 0);
    for (int number = static_cast<int>(m_models.size()); number <= last; ++number)
        m_models.push_back(NumberItem(number));
}

std::optional<CSwitcherLists::STallyDefaults> CSwitcherLists::BrandDefaults(int brand) const
{
    if (brand < 0 || brand >= m_catalogue->ShownCount() || !m_catalogue->Shown(brand).models)
        return std::nullopt;
    const STallyModel* first = m_catalogue->Shown(brand).models;
    return STallyDefaults{first->defTallyType, first->defGpioType};
}

std::optional<CSwitcherLists::STallyDefaults> CSwitcherLists::ModelDefaults(int brand,
                                                                            int model) const
{
    // The catalogue's own numbers decide, not the positions in the lists.
    for (int slot = 0; slot < m_catalogue->BrandCount(); ++slot) {
        if (m_catalogue->Brand(slot).index != brand)
            continue;
        for (const STallyModel* entry = m_catalogue->Brand(slot).models; entry; entry = entry->next)
            if (entry->index == model)
                return STallyDefaults{entry->defTallyType, entry->defGpioType};
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qlx::pages
