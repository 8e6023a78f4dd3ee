// Catalogue files are edited by hand and carried around on USB sticks: any
// bytes must give tables with brands in their slots and names the pages can
// show.
#include "catalogue/tally_catalogue.h"
#include "catalogue/text_encoding.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using qlx::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qlx::STallyTables tables = qlx::ParseTallyCatalogue(bytes);
    int registered = 0;
    for (int slot = 0; slot < qlx::kTallyBrandSlots; ++slot) {
        const qlx::STallyBrandEntry& brand = tables.brands[static_cast<size_t>(slot)];
        if (!brand.registered) {
            Require(brand.models.empty() && brand.name.empty(), "an unused slot stays empty");
            continue;
        }
        ++registered;
        Require(brand.index == slot, "a brand sits in the slot of its index");
        Require(!brand.models.empty(), "every brand has the model of its first line");
        Require(qlx::IsValidUtf8(brand.name) && qlx::IsValidUtf8(brand.altName),
                "brand names are UTF-8");
        for (const qlx::STallyModelEntry& model : brand.models)
            Require(qlx::IsValidUtf8(model.name) && qlx::IsValidUtf8(model.altName),
                    "model names are UTF-8");
    }
    Require(registered == tables.brandCount, "each brand counts once");
    return 0;
}
