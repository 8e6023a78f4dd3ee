// The switcher catalogue: brands of video switchers that can drive the
// station's tally lights, with their models and, for each model, the tally
// interface type and GPIO input mode to select with it. One file per station
// family, read from Config/ next to the program or from the installed data
// folder. A catalogue is an object (CTallyCatalogue): the settings page holds
// one, the command line another; each is used on one thread only (its
// owner's).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qlx
{

inline constexpr int kTallyBrandSlots = 200;
// Names are cut to this many bytes of the file's own encoding, never inside a
// character, then converted to UTF-8.
inline constexpr int kTallyNameMax = 49;

struct STallyModel {
    STallyModel* next = nullptr; // next model of the same brand, in line order
    std::string name;            // model name (UTF-8), listed in the model box
    std::string altName;         // second model text of the line; kept, shown nowhere
    int defTallyType = 0;        // interface type to select with this model (parameter 14)
    int defGpioType = 0;         // GPIO mode to select with this model (parameter 15)
    int index = 0;               // model index from the line
};

struct STallyBrand {
    STallyModel* models = nullptr; // the brand's models; owned by the brand table
    std::string name;              // brand name (UTF-8), listed in the brand box
    std::string altName;           // second brand text; kept, shown nowhere
    int index = 0;                 // brand index of the line that filled the slot (0 to 199)
};

// A catalogue as values, apart from any file and from any brand table: what a
// load puts into the brand table.
struct STallyModelEntry {
    int index = 0;
    std::string name;
    std::string altName;
    int defTallyType = 0;
    int defGpioType = 0;
};

struct STallyBrandEntry {
    bool registered = false; // some line named this slot
    std::string name;
    std::string altName;
    int index = 0;
    std::vector<STallyModelEntry> models; // in the order of their lines
};

struct STallyTables {
    std::array<STallyBrandEntry, kTallyBrandSlots> brands;
    int brandCount = 0;
};

// Reads the bytes of a catalogue file the way the load does: lines of at most
// 99 bytes (CR LF counts as one line feed), fields split at commas, names read
// as GBK unless the whole file is valid UTF-8, and always kept as valid UTF-8.
// A brand counts once; its name is the first non-empty one of its lines.
STallyTables ParseTallyCatalogue(std::string_view bytes);

// One switcher catalogue: the brand table and its display copy. It owns the
// models of its brand table and releases them when it goes.
class CTallyCatalogue
{
public:
    CTallyCatalogue() = default;
    ~CTallyCatalogue(); // FreeTallyCfg
    CTallyCatalogue(const CTallyCatalogue&) = delete;
    CTallyCatalogue& operator=(const CTallyCatalogue&) = delete;

    // The brand table (slot k holds brand k, 0 to kTallyBrandSlots - 1) and
    // the number of brands the last load filled.
    const STallyBrand& Brand(int slot) const { return m_brands[static_cast<size_t>(slot)]; }
    int BrandCount() const { return m_brandCount; }

    // The display copy that the brand and model boxes are filled from: a
    // shallow copy of the first BrandCount() slots as TallyCopyToDisplay left
    // them (models point into the brand table).
    const STallyBrand& Shown(int slot) const { return m_shown[static_cast<size_t>(slot)]; }
    int ShownCount() const { return m_shownCount; }

private:
    friend int LoadTallyCfg(CTallyCatalogue& catalogue, const char* path);
    friend void FreeTallyCfg(CTallyCatalogue& catalogue);
    friend void TallyCopyToDisplay(CTallyCatalogue& catalogue);

    std::array<STallyBrand, kTallyBrandSlots> m_brands{};
    int m_brandCount = 0;
    std::array<STallyBrand, kTallyBrandSlots> m_shown{};
    int m_shownCount = 0;
};

// Loads the catalogue at `path` into `catalogue`. Returns 0 when loaded (also
// an empty file), -1 when the file did not open: then the tables stay as they
// were. Names are read as GBK unless the whole file is valid UTF-8, and kept
// as UTF-8.
int LoadTallyCfg(CTallyCatalogue& catalogue, const char* path);

// Releases the models and clears the brand table (count 0). The display copy
// is left alone: copy again before it is used.
void FreeTallyCfg(CTallyCatalogue& catalogue);

// Reads one line of at most 99 bytes from `file` and splits it at commas
// (empty fields vanish; pieces after the tenth are ignored; missing fields
// are empty). Returns 0 when a line was read, -1 at end of file.
int ReadTallyLine(FILE* file, char fields[10][100]);

// Copies the brand table into the display copy (after every load).
void TallyCopyToDisplay(CTallyCatalogue& catalogue);

// File name of a family's catalogue (kFamilyTable); a number that is no
// family gets the MRV-BS one.
const char* TallyCfgFileName(int family);

// Full path of a family's catalogue: Config/<file> in the first data folder
// that holds it (the program's own folder, ../share/qlxbs beside it, the
// configured data folder); the one beside the program when none does.
std::string TallyCfgPath(int family);

} // namespace qlx
