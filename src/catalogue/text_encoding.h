// Text encodings of catalogue files. Catalogues written on the stations'
// usual Windows machines are GBK; a catalogue saved by a modern editor may be
// UTF-8. Everything the tool keeps and shows is UTF-8. And the lines of the
// text files that come from those machines (catalogues and import scripts).
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qlx
{

enum class ETextEncoding {
    kGbk,
    kUtf8,
};

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Plain ASCII is UTF-8.
bool IsValidUtf8(std::string_view text);

// Length in bytes of the longest start of `text` that holds at most
// `maxBytes` bytes and ends at a character boundary of `encoding`, so that a
// cut never splits a double-byte (GBK) or multi-byte (UTF-8) character.
std::size_t CharBoundaryPrefix(std::string_view text, std::size_t maxBytes, ETextEncoding encoding);

// Converts GBK text to UTF-8. A byte sequence that is not GBK becomes U+FFFD,
// so the result is always valid UTF-8.
std::string GbkToUtf8(std::string_view text);

// A name field of a catalogue line as the tool keeps it: the line end (if the
// field ends the line) removed, cut to `maxBytes` bytes of `encoding` at a
// character boundary, then converted to UTF-8 (a UTF-8 file's bytes are kept,
// their validity having been checked for the whole file).
std::string CatalogueNameToUtf8(std::string_view field, std::size_t maxBytes,
                                ETextEncoding encoding);

// The next line of at most `maxBytes` bytes from `rest`, which it consumes,
// with its line feed. Catalogues and import scripts come from Windows, where
// the station's own tool reads them in text mode: a CR LF pair counts as one
// line feed, so a byte limit falls where that tool puts it.
std::string NextTextModeLine(std::string_view& rest, std::size_t maxBytes);

} // namespace qlx
