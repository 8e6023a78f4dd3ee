// The switcher's two lists on the settings page: the brands and models of the
// family's catalogue file, padded with numbered entries ("编号 7") up to a
// value the station holds that the catalogue does not list, and the tally
// defaults that a chosen brand or model brings. An item's index is the number
// written to the station.
#pragma once

#include "catalogue/tally_catalogue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlx::pages
{

class CSwitcherLists
{
public:
    // The tally interface and parallel port types a catalogue entry brings.
    struct STallyDefaults {
        int tallyType = 0;
        int gpioType = 0;
    };

    // Reads the catalogue at `path`. One that cannot be read lists nothing:
    // the brands of the file read before (another family's, perhaps) must not
    // name this station's numbers. Its values are still shown by number.
    void Load(const std::string& path);

    // The brands: the catalogue's, then numbers up to `shownBrand` (-1 adds
    // none; a number beyond what the station can be set to adds none either,
    // and selects nothing, as any value outside its list does).
    void FillBrands(int shownBrand);
    // The models of brand `brand` (-1: an empty list): the catalogue's, then
    // numbers up to `shownModel`, and model 0 at least, which every brand has
    // to write.
    void FillModels(int brand, int shownModel);
    const std::vector<std::string>& Brands() const { return m_brands; }
    const std::vector<std::string>& Models() const { return m_models; }
    // The number of brands the catalogue lists.
    int ListedBrands() const { return m_catalogue->ShownCount(); }

    // What brand `brand`'s first model brings; nullopt when the catalogue
    // lists no model for it.
    std::optional<STallyDefaults> BrandDefaults(int brand) const;
    // What model `model` of brand `brand` brings, by the catalogue's own
    // numbers; nullopt when it does not list that model.
    std::optional<STallyDefaults> ModelDefaults(int brand, int model) const;

private:
    // Held apart so that the page model stays movable.
    std::unique_ptr<CTallyCatalogue> m_catalogue = std::make_unique<CTallyCatalogue>();
    std::vector<std::string> m_brands;
    std::vector<std::string> m_models;
};

} // namespace qlx::pages
