#pragma once

#include "base/code_pages.h"

#include <cstddef>
#include <string>
#include <vector>

// Price lists as suppliers really send them, generated small: German and
// French articles in the code pages lists come in, with the characters
// each kind of list really holds (umlauts, typographic quotes, euro signs,
// DOS unit signs). Each line is a full 128-character Trelm line; what it
// should read as is kept beside it in the table's Windows-1252.
namespace supplierlists {

struct ListLine {
    std::string description; // BEZEICHNUNG as the table should hold it (Windows-1252)
    std::string filler;      // LEER, the same
    long long priceCents = 0;
};

struct SupplierList {
    std::string name;
    std::string bytes;           // the file as the supplier sent it
    std::vector<ListLine> lines; // what each line should read as
};

// How a kind of list is made.
enum class Text {
    GermanUmlauts,   // Schlüssel, Größe, Maß, Türgriff ...
    DosUnits,        // Bogen 90°, 1,5 mm², Ø 20, ½", ¾", 5 µm; no umlauts
    QuotedNames,     // „Extra“ pairs (the share of lines below) and umlauts
    OnlyQuotes,      // „Profi“ and nothing else beyond ASCII
    OnlyEuro,        // Pfand 0,25 €
    OnlyDash,        // 10 – 20 mm
    OnlyEllipsis,    // Schrauben sortiert …
    EuroOverUmlauts, // € in most lines, an umlaut in few
    French,          // crème, côté, à, façade, Noël
    Units1252,       // 90°, mm², ½" the Windows way
};

enum class Encoding {
    Windows1252,
    Dos850,
    Dos437,
    Utf8,
    Utf8WithByteOrderMark,
    Utf8PaddedByBytes, // fields padded to their width in bytes, not characters
};

struct Recipe {
    std::string name;
    Text text;
    Encoding encoding;
    std::size_t lines;
    int quotedPercent = 0; // QuotedNames: lines with a „...“ pair
};

// The list the recipe makes; the same recipe always makes the same list.
SupplierList makeList(const Recipe& recipe);

// The file's line break.
inline constexpr const char* kLineBreak = "\r\n";

} // namespace supplierlists
