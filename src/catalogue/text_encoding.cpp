#include "catalogue/text_encoding.h"

#include "platform/platform.h"

namespace qlx
{

namespace
{

bool IsGbkLead(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

bool IsGbkTrail(unsigned char byte)
{
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Length of the GBK character at the start of `text`: two bytes for a lead
// byte with a valid trail byte, one byte otherwise (ASCII, or a stray byte
// that the conversion replaces on its own).
std::size_t GbkCharLength(std::string_view text)
{
    if (text.size() >= 2 && IsGbkLead(static_cast<unsigned char>(text[0])) &&
        IsGbkTrail(static_cast<unsigned char>(text[1]))) {
        return 2;
    }
    return 1;
}

// Length of a well-formed UTF-8 sequence at the start of `text`, 0 when the
// bytes there do not form one.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char min2 = 0x80; // bounds of the second byte exclude overlong forms,
    unsigned char max2 = 0xBF; // surrogates and code points above U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min2 = lead == 0xE0 ? 0xA0 : 0x80;
        max2 = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min2 = lead == 0xF0 ? 0x90 : 0x80;
        max2 = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < min2 || byte(1) > max2) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::size_t CharBoundaryPrefix(std::string_view text, std::size_t maxBytes, ETextEncoding encoding)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = 1;
        if (encoding == ETextEncoding::kGbk) {
            length = GbkCharLength(text.substr(pos));
        } else {
            // Stray bytes count as characters of their own, so the walk always advances.
            length = Utf8SequenceLength(text.substr(pos));
            if (length == 0) {
                length = 1;
            }
        }
        if (pos + length > maxBytes) {
            break;
        }
        pos += length;
    }
    return pos;
}

std::string GbkToUtf8(std::string_view text)
{
    return ConvertGbkToUtf8(text);
}

std::string CatalogueNameToUtf8(std::string_view field, std::size_t maxBytes,
                                ETextEncoding encoding)
{
    while (!field.empty() && (field.back() == '\n' || field.back() == '\r')) {
        field.remove_suffix(1);
    }
    field = field.substr(0, CharBoundaryPrefix(field, maxBytes, encoding));
    if (encoding == ETextEncoding::kGbk) {
        return GbkToUtf8(field);
    }
    return std::string(field);
}

std::string NextTextModeLine(std::string_view& rest, std::size_t maxBytes)
{
    std::string line;
    while (line.size() < maxBytes && !rest.empty()) {
        char c = rest.front();
        rest.remove_prefix(1);
        if (c == '\r' && !rest.empty() && rest.front() == '\n') {
            c = '\n';
            rest.remove_prefix(1);
        }
        line += c;
        if (c == '\n') {
            break;
        }
    }
    return line;
}

} // namespace qlx
