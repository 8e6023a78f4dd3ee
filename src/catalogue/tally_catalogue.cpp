#include "catalogue/tally_catalogue.h"

#include "catalogue/text_encoding.h"
#include "diag/data_folder.h"
#include "diag/program_folder.h"

#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qlx
{

STallyBrand g_tallyBrands[kTallyBrandSlots];
int g_tallyBrandCount = 0;
STallyBrand g_tallyShown[kTallyBrandSlots];
int g_tallyShownCount = 0;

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

int ReadTallyLine(FILE* file, char fields[10][100])
{
    // The catalogues come from Windows, where the file is read in text mode:
    // a CR LF pair counts as one line feed, so the 99-byte limit falls where
    // the station's own tool puts it.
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
    line[length] = '\0';

    std::memset(fields, 0, sizeof(char[kTallyFields][100]));
    // strtok with "," alone: empty pieces vanish, the line end stays with the last piece.
    std::string_view rest(line); // stops at a NUL byte, as strtok does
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
    return 0;
}

void FreeTallyCfg()
{
    // Every slot, not only the first brand-count ones: a catalogue with gaps in
    // its numbering keeps brands beyond the count, and their models must go too.
    for (STallyBrand& brand : g_tallyBrands) {
        ReleaseModels(brand);
    }
    g_tallyBrandCount = 0;
}

int LoadTallyCfg(const char* path)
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
    std::string content = ReadAll(file);
    std::rewind(file);
    std::string_view body(content);
    if (body.starts_with(kUtf8Bom)) {
        // Editors put a byte-order mark before the first brand index; atoi would read it as 0.
        body.remove_prefix(kUtf8Bom.size());
        std::fseek(file, static_cast<long>(kUtf8Bom.size()), SEEK_SET);
    }
    const ETextEncoding encoding = IsValidUtf8(body) ? ETextEncoding::kUtf8 : ETextEncoding::kGbk;

    FreeTallyCfg();

    bool registered[kTallyBrandSlots] = {};
    STallyModel* lastModel[kTallyBrandSlots] = {};
    char fields[kTallyFields][100];
    while (ReadTallyLine(file, fields) == 0) {
        const int b = ReadDecimal(fields[0]);
        if (b < 0 || b >= kTallyBrandSlots) {
            continue;
        }
        STallyBrand& brand = g_tallyBrands[b];
        if (!registered[b]) {
            // The first line of a brand names it; later lines only add models.
            registered[b] = true;
            brand.name = CatalogueNameToUtf8(fields[1], kTallyNameMax, encoding);
            brand.altName = CatalogueNameToUtf8(fields[2], kTallyNameMax, encoding);
            brand.index = b;
            ++g_tallyBrandCount;
        }
        auto* model = new (std::nothrow) STallyModel;
        if (model == nullptr) {
            continue;
        }
        model->index = ReadDecimal(fields[3]);
        model->name = CatalogueNameToUtf8(fields[4], kTallyNameMax, encoding);
        model->altName = CatalogueNameToUtf8(fields[5], kTallyNameMax, encoding);
        model->defTallyType = ReadDecimal(fields[6]);
        model->defGpioType = ReadDecimal(fields[7]);
        if (lastModel[b] == nullptr) {
            brand.models = model;
        } else {
            lastModel[b]->next = model;
        }
        lastModel[b] = model;
    }
    std::fclose(file);
    return 0;
}

void TallyCopyToDisplay()
{
    for (int slot = 0; slot < kTallyBrandSlots; ++slot) {
        // Slots beyond the count would otherwise keep pointers to models that
        // the last load released.
        g_tallyShown[slot] = slot < g_tallyBrandCount ? g_tallyBrands[slot] : STallyBrand{};
    }
    g_tallyShownCount = g_tallyBrandCount;
}

const char* TallyCfgFileName(int family)
{
    switch (family) {
    case 0:
        return "TallyCfg-v3-KB440.txt";
    case 2:
        return "TallyCfg-v3-KB330.txt";
    default:
        return "TallyCfg-v3-KB110.txt";
    }
}

std::string TallyCfgPath(int family)
{
    const std::string relative = std::string("Config/") + TallyCfgFileName(family);
    const std::string found = FindDataFile(relative);
    return found.empty() ? ProgramFolder() + relative : found;
}

} // namespace qlx
