/*
 * Builds each supplier list line by line from a Recipe, using one Dice seeded from the recipe, so
 * equal recipes give equal bytes. wordsOf draws a description and a filler from word lists, as
 * code points, for the recipe's kind of text. field then encodes each into the file's code page
 * and pads it to its width. Each line is written beside the expected texts in Windows-1252 and the
 * price. The order of dice draws fixes the output, so reordering any draw changes every later
 * line.
 */
#include "supplier_lists.h"

#include <cstdint>
#include <stdexcept>

namespace supplierlists {

namespace {

// The words each kind of list is made of, as UTF-8.
const std::vector<std::string> kAsciiWords = {"Schraube",  "Mutter", "Kabel",   "Rohr",  "verzinkt",
                                              "M8",        "20x40",  "Set",     "Holz",  "Messing",
                                              "Kugelhahn", "Winkel", "Schelle", "DN 15", "blank",
                                              "Stahl",     "Haken",  "Dichtung"};
const std::vector<std::string> kUmlautWords = {
    "Schlüssel",      "Türgriff",   "Größe", "Maß",     "Fußleiste", "Kühlschrank", "Ölwanne",
    "Überwurfmutter", "Dübel",      "weiß",  "grün",    "Bürste",    "Zubehör",     "Außenecke",
    "Stück",          "Rückschlag", "Ärmel", "Gehäuse", "Düse",      "Flügel"};
const std::vector<std::string> kDosUnits = {"Bogen 90°", "Winkel 45°", "3x1,5 mm²",  "2,5 mm²",
                                            "Rohr Ø 20", "Muffe ½\"",  "Nippel ¾\"", "Filter 5 µm",
                                            "¾\" x ½\"", "bis 110°C",  "Ø 32 mm",    "1½\""};
const std::vector<std::string> kDos437Units = {"Bogen 90°",   "2,5 mm²", "Muffe ½\"",
                                               "Filter 5 µm", "1½\"",    "bis 110°C"};
const std::vector<std::string> kNames = {"Extra", "Profi", "Turbo", "Classic", "Eco", "Super"};
const std::vector<std::string> kFrenchWords = {
    "Crème", "côté",     "façade",  "Noël",    "Vis à bois", "Tête", "Clé plate", "Équerre",
    "Boîte", "Rondelle", "élément", "Fenêtre", "Prêt",       "à",    "Pièce",     "Goupille"};
const std::vector<std::string> kEuroFillers = {"Pfand 0,25 €", "inkl. 0,15 € Pfand", "Preis in €",
                                               "Aufpreis 2 €"};
const std::vector<std::string> kDashWords = {"10 – 20 mm", "1/2 – 3/4", "Set – 12 tlg.",
                                             "Gr. 8 – 10"};
const std::vector<std::string> kEllipsisWords = {"sortiert …", "und mehr …", "usw…", "Reste …"};

// A small fixed generator: the same list every run.
class Dice {
public:
    // The seed is scrambled before the first step, so that nearby seeds start far apart.
    explicit Dice(std::uint32_t seed)
        : m_state(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        // A 32-bit linear congruential step that wraps modulo 2^32. The top 24 bits are returned
        // because the low bits of such a generator repeat quickly.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Holds for share of 100 draws: 0 never and 100 always.
    bool percent(int share) { return static_cast<int>(next() % 100) < share; }
    // The word list must not be empty, since the index is taken modulo its size.
    const std::string& pick(const std::vector<std::string>& words) {
        return words[next() % words.size()];
    }

private:
    std::uint32_t m_state;
};

std::u32string codePointsOf(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length, and the mask keeps its payload bits. For
        // example, lead 0xC3 gives length 2 and keeps its low five bits, 0x03, which are then
        // shifted left six bits per continuation byte.
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        // Writes one, two or three bytes by the code point's range.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// ASCII passes through unchanged. A character found at position i of the code page's upper half
// becomes byte 0x80 + i. A character absent from the table throws logic_error, which stops
// generation instead of writing a wrong byte.
char dosByte(char32_t c, const std::array<char16_t, 128>& high) {
    if (c < 0x80)
        return static_cast<char>(c);
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == c)
            return static_cast<char>(0x80 + i);
    throw std::logic_error("the DOS code page lacks a character of the list");
}

char windowsByte(char32_t c) {
    const std::optional<unsigned char> byte = codepages::windows1252Byte(c);
    if (!byte)
        throw std::logic_error("Windows-1252 lacks a character of the list");
    return static_cast<char>(*byte);
}

// `text` in the file's code page.
std::string encode(const std::u32string& text, Encoding encoding) {
    std::string out;
    for (const char32_t c : text) {
        switch (encoding) {
        case Encoding::Windows1252:
            out.push_back(windowsByte(c));
            break;
        case Encoding::Dos850:
            out.push_back(dosByte(c, codepages::kDos850High));
            break;
        case Encoding::Dos437:
            out.push_back(dosByte(c, codepages::kDos437High));
            break;
        case Encoding::Utf8:
        case Encoding::Utf8WithByteOrderMark:
        case Encoding::Utf8PaddedByBytes:
            // All three UTF-8 variants write the same bytes. They differ only in the byte order
            // mark that makeList adds and in how widthOf measures.
            out += utf8Of(std::u32string(1, c));
            break;
        }
    }
    return out;
}

std::string inWindows1252(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text)
        out.push_back(windowsByte(c));
    return out;
}

// The width `text` takes in its field: bytes when the list pads by bytes.
std::size_t widthOf(const std::u32string& text, Encoding encoding) {
    // For example, "Maß" is three characters wide but four bytes wide when the list pads by bytes.
    return encoding == Encoding::Utf8PaddedByBytes ? utf8Of(text).size() : text.size();
}

// Words joined by blanks, as many as fit `width`.
std::u32string fill(Dice& dice, const std::vector<std::string>& first,
                    const std::vector<std::string>& rest, std::size_t width, Encoding encoding) {
    // One word from first is taken, then up to four more from rest. Each one is kept only if the
    // whole text still fits, and a word that does not fit does not stop the later tries, so a text
    // holds one to five words.
    std::u32string text = codePointsOf(dice.pick(first));
    for (int tries = 0; tries < 4; ++tries) {
        const std::u32string more = text + U' ' + codePointsOf(dice.pick(rest));
        if (widthOf(more, encoding) <= width)
            text = more;
    }
    // Only the first word can overflow here, because later words are added only when they fit.
    if (widthOf(text, encoding) > width)
        throw std::logic_error("a word is wider than its field");
    return text;
}

// The field `text` padded with blanks to `width` in the file's code page.
std::string field(const std::u32string& text, std::size_t width, Encoding encoding) {
    std::string bytes = encode(text, encoding);
    // The padding is in blanks and measured the same way as the width, so a field always ends at
    // the same byte position as widthOf says.
    bytes.append(width - widthOf(text, encoding), ' ');
    return bytes;
}

std::string sevenDigits(long long value) {
    std::string digits = std::to_string(value);
    // Zero-pads to seven digits. Prices stay below 200000, so the result never exceeds seven
    // digits; for example, 2500 becomes "0002500".
    return std::string(7 - digits.size(), '0') + digits;
}

// The description and the filler of one line of the recipe.
void wordsOf(const Recipe& recipe, Dice& dice, std::u32string& description,
             std::u32string& filler) {
    const Encoding e = recipe.encoding;
    // The single rest word used after a euro filler.
    const std::vector<std::string> none = {"Artikel"};
    switch (recipe.text) {
    case Text::GermanUmlauts:
        description = fill(dice, kUmlautWords, kAsciiWords, 29, e);
        filler = fill(dice, kAsciiWords, kUmlautWords, 33, e);
        break;
    case Text::DosUnits:
        // The 437 lists draw from kDos437Units, whose every character must exist in kDos437High or
        // dosByte throws.
        description =
            fill(dice, kAsciiWords, e == Encoding::Dos437 ? kDos437Units : kDosUnits, 29, e);
        filler = fill(dice, e == Encoding::Dos437 ? kDos437Units : kDosUnits, kAsciiWords, 33, e);
        break;
    case Text::Units1252:
        description = fill(dice, kAsciiWords, kDosUnits, 29, e);
        filler = fill(dice, kDosUnits, kAsciiWords, 33, e);
        break;
    case Text::QuotedNames: {
        // Both flags are drawn before fill, in this order, whether or not they are used, which
        // keeps the dice sequence fixed for the recipe.
        const bool quoted = dice.percent(recipe.quotedPercent);
        const bool umlaut = dice.percent(40);
        // The description is filled only to 18, because the appended pair adds up to ten
        // characters: 18 plus " „Classic“" gives 28 of the 29.
        description = fill(dice, umlaut ? kUmlautWords : kAsciiWords, kAsciiWords, 18, e);
        if (quoted)
            description += U" \u201E" + codePointsOf(dice.pick(kNames)) + U"\u201C";
        filler = fill(dice, kAsciiWords, kAsciiWords, 33, e);
        break;
    }
    case Text::OnlyQuotes:
        description = fill(dice, kAsciiWords, kAsciiWords, 18, e);
        if (dice.percent(50))
            description += U" \u201E" + codePointsOf(dice.pick(kNames)) + U"\u201C";
        filler = fill(dice, kAsciiWords, kAsciiWords, 33, e);
        break;
    case Text::OnlyEuro:
        description = fill(dice, kAsciiWords, kAsciiWords, 29, e);
        filler = fill(dice, kEuroFillers, none, 33, e);
        break;
    case Text::OnlyDash:
        description = fill(dice, kAsciiWords, kDashWords, 29, e);
        filler = fill(dice, kAsciiWords, kAsciiWords, 33, e);
        break;
    case Text::OnlyEllipsis:
        description = fill(dice, kAsciiWords, kEllipsisWords, 29, e);
        filler = fill(dice, kAsciiWords, kAsciiWords, 33, e);
        break;
    case Text::EuroOverUmlauts:
        // About 15 of 100 descriptions start with an umlaut word, and about 60 of 100 fillers are
        // euro fillers.
        description = fill(dice, dice.percent(15) ? kUmlautWords : kAsciiWords, kAsciiWords, 29, e);
        filler = dice.percent(60) ? fill(dice, kEuroFillers, none, 33, e)
                                  : fill(dice, kAsciiWords, kAsciiWords, 33, e);
        break;
    case Text::French:
        description = fill(dice, kFrenchWords, kFrenchWords, 29, e);
        filler = fill(dice, kAsciiWords, kFrenchWords, 33, e);
        break;
    }
}

} // namespace

SupplierList makeList(const Recipe& recipe) {
    SupplierList list;
    list.name = recipe.name;
    // The UTF-8 byte order mark opens the file once, before the first line.
    if (recipe.encoding == Encoding::Utf8WithByteOrderMark)
        list.bytes = "\xEF\xBB\xBF";
    // The seed depends only on the name's length and the line count, so two recipes that differ in
    // both but give the same sum share a sequence. For example, a name of 5 characters and 10
    // lines gives 665.
    Dice dice(static_cast<std::uint32_t>(recipe.name.size() * 131 + recipe.lines));
    for (std::size_t n = 0; n < recipe.lines; ++n) {
        std::u32string description, filler;
        wordsOf(recipe, dice, description, filler);
        // A price from 100 to 99999 hundredths; the second price field is twice it.
        const long long price = 100 + dice.next() % 99900;
        // 1000000000 + n has ten digits, and with the leading "A" it fills the 11 columns of
        // NUMMER.
        std::string number = std::to_string(1000000000 + n);
        // The fields add up to 7 + 11 + 29 + 13 + 9 + 7 + 7 + 33 + 12 = 128 columns.
        list.bytes += "BBN0001";
        list.bytes += "A" + number; // NUMMER, 11
        list.bytes += field(description, 29, recipe.encoding);
        list.bytes += "4006381333931"; // EAN
        list.bytes += "A12000411";     // INFO .. MWST
        list.bytes += sevenDigits(price) + sevenDigits(price * 2);
        list.bytes += field(filler, 33, recipe.encoding);
        list.bytes += "ZUSATZ      ";
        list.bytes += kLineBreak;
        // The expected texts are in Windows-1252 whatever the file's encoding, because that is
        // what the table holds.
        list.lines.push_back({inWindows1252(description), inWindows1252(filler), price});
    }
    return list;
}

} // namespace supplierlists
