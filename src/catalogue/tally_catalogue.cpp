#include "catalogue/tally_catalogue.h"

#include "catalogue/text_encoding.h"
#include "diag/data_folder.h"
#include "diag/program_folder.h"
#include "protocol/settings_table.h"

#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qlx
{

namespace
{

constexpr int kTallyFields = 10;
constexpr int kTallyLineBytes = 99; // a line holds at most this many bytes, its line end included
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Decimal reading as the run-time library's atoi does it: blanks skipped, an
// optional sign, digits up to the first other byte, 0 when there are none.
// Out-of-range values saturate instead of overflowing.
int ReadDecimal(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

std::string ReadAll(FILE* file)
{
    std::string content;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        content.append(chunk, got);
    }
    return content;
}

void ReleaseModels(STallyBrand& brand)
{
    STallyModel* model = brand.models;
    while (model != nullptr) {
        STallyModel* next = model->next;
        delete model;
        model = next;
    }
    brand = STallyBrand{};
}

} // namespace

namespace
{

// strtok with "," alone: empty pieces vanish, the line end stays with the
// last piece, and a NUL byte ends the line as it ends a C string.
void SplitTallyLine(std::string_view line, char fields[kTallyFields][100])
{
    std::memset(fields, 0, sizeof(char[kTallyFields][100]));
    std::string_view rest = line.substr(0, line.find('\0'));
    int field = 0;
    while (field < kTallyFields && !rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (piece.empty()) {
            continue;
        }
        std::memcpy(fields[field], piece.data(), piece.size());
        ++field;
    }
}

// A UTF-8 catalogue's line cut at 99 bytes can split a character: the half at
// the end of one piece and the rest at the start of the next are no text. Each
// broken run becomes one U+FFFD, as undecodable GBK does, so every name the
// pages and the command line show is valid UTF-8.
std::string RepairUtf8(std::string_view text)
{
    if (IsValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    bool inBrokenRun = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = 0;
        for (std::size_t n = 1; n <= 4 && pos + n <= text.size(); ++n) {
            if (IsValidUtf8(text.substr(pos, n))) {
                length = n;
                break;
            }
        }
        if (length == 0) {
            if (!inBrokenRun) {
                out += "\xEF\xBF\xBD";
            }
            inBrokenRun = true;
            ++pos;
            continue;
        }
        inBrokenRun = false;
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string NameOf(const char* field, ETextEncoding encoding)
{
    std::string name = CatalogueNameToUtf8(field, kTallyNameMax, encoding);
    return encoding == ETextEncoding::kUtf8 ? RepairUtf8(name) : name;
}

} // namespace

int ReadTallyLine(FILE* file, char fields[10][100])
{
    // Same line rules as NextTextModeLine, on an open file.
    char line[kTallyLineBytes + 1];
    int length = 0;
    while (length < kTallyLineBytes) {
        int c = std::getc(file);
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            const int after = std::getc(file);
            if (after == '\n') {
                c = '\n';
            } else if (after != EOF) {
                std::ungetc(after, file);
            }
        }
        line[length++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (length == 0) {
        return -1;
    }
    SplitTallyLine(std::string_view(line, static_cast<std::size_t>(length)), fields);
    return 0;
}

CTallyCatalogue::~CTallyCatalogue()
{
    FreeTallyCfg(*this);
}

void FreeTallyCfg(CTallyCatalogue& catalogue)
{
    // Every slot, not only the first brand-count ones: a catalogue with gaps in
    // its numbering keeps brands beyond the count, and their models must go too.
    for (STallyBrand& brand : catalogue.m_brands) {
        ReleaseModels(brand);
    }
    catalogue.m_brandCount = 0;
}

STallyTables ParseTallyCatalogue(std::string_view body)
{
    STallyTables tables;
    if (body.starts_with(kUtf8Bom)) {
        // Editors put a byte-order mark before the first brand index; atoi would read it as 0.
        body.remove_prefix(kUtf8Bom.size());
    }
    const ETextEncoding encoding = IsValidUtf8(body) ? ETextEncoding::kUtf8 : ETextEncoding::kGbk;

    char fields[kTallyFields][100];
    while (!body.empty()) {
        SplitTallyLine(NextTextModeLine(body, kTallyLineBytes), fields);
        const int b = ReadDecimal(fields[0]);
        if (b < 0 || b >= kTallyBrandSlots) {
            continue;
        }
        STallyBrandEntry& brand = tables.brands[static_cast<std::size_t>(b)];
        if (!brand.registered) {
            // A brand counts once, from its first line, whatever that holds.
            brand.registered = true;
            brand.index = b;
            ++tables.brandCount;
        }
        if (brand.name.empty()) {
            // The first line that names the brand names it: a blank line reads
            // as brand 0 and must not leave the generic brand nameless.
            brand.name = NameOf(fields[1], encoding);
            brand.altName = NameOf(fields[2], encoding);
        }
        STallyModelEntry model;
        model.index = ReadDecimal(fields[3]);
        model.name = NameOf(fields[4], encoding);
        model.altName = NameOf(fields[5], encoding);
        model.defTallyType = ReadDecimal(fields[6]);
        model.defGpioType = ReadDecimal(fields[7]);
        brand.models.push_back(std::move(model));
    }
    return tables;
}

int LoadTallyCfg(CTallyCatalogue& catalogue, const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return -1;
    }
    // A folder opens for reading here, unlike on Windows, but holds no
    // catalogue: it must leave the lists as they were, as a missing file does.
    struct stat info {
    };
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return -1;
    }
    const std::string content = ReadAll(file);
    std::fclose(file);
    const STallyTables tables = ParseTallyCatalogue(content);

    FreeTallyCfg(catalogue);
    for (int slot = 0; slot < kTallyBrandSlots; ++slot) {
        const STallyBrandEntry& entry = tables.brands[static_cast<std::size_t>(slot)];
        if (!entry.registered) {
            continue;
        }
        STallyBrand& brand = catalogue.m_brands[static_cast<std::size_t>(slot)];
        brand.name = entry.name;
        brand.altName = entry.altName;
        brand.index = entry.index;
        STallyModel* last = nullptr;
        for (const STallyModelEntry& from : entry.models) {
            auto* model = new (std::nothrow) STallyModel;
            if (model == nullptr) {
                continue; // drops this one line; the brand stays
            }
            model->index = from.index;
            model->name = from.name;
            model->altName = from.altName;
            model->defTallyType = from.defTallyType;
            model->defGpioType = from.defGpioType;
            (last == nullptr ? brand.models : last->next) = model;
            last = model;
        }
    }
    catalogue.m_brandCount = tables.brandCount;
    return 0;
}

void TallyCopyToDisplay(CTallyCatalogue& catalogue)
{
    for (std::size_t slot = 0; slot < catalogue.m_shown.size(); ++slot) {
        // Slots beyond the count would otherwise keep pointers to models that
        // the last load released.
        catalogue.m_shown[slot] = static_cast<int>(slot) < catalogue.m_brandCount
                                      ? catalogue.m_brands[slot]
                                      : STallyBrand{};
    }
    catalogue.m_shownCount = catalogue.m_brandCount;
}

const char* TallyCfgFileName(int family)
{
    // Any number that is no family falls to the MRV-BS catalogue, as the
    // station's own tool chose it.
    const SFamilyInfo* info = FindFamily(family);
    return (info != nullptr ? *info : kFamilyTable[kFamilyMrv]).catalogueFile;
}

std::string TallyCfgPath(int family)
{
    const std::string relative = std::string("Config/") + TallyCfgFileName(family);
    const std::string found = FindDataFile(relative);
    return found.empty() ? ProgramFolder() + relative : found;
}

} // namespace qlx
