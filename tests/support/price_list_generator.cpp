/*
 * Generates fixed-width price-list lines, each paired with the field texts and prices a decoder is
 * expected to produce for it. next() draws every field from the seeded state, pads it to its
 * column width, and may swap in one malformed value (a trap). It then joins the fields into the
 * line and derives the expected values from the same field strings, so line and expectation cannot
 * drift apart. writePriceListFile streams the lines with CRLF endings and, with traps, appends
 * bytes behind an end-of-file marker.
 */
#include "price_list_generator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

// Field indices in line order; next() gives them the widths 7, 11, 29, 13, 1, 2, 4, 1, 1, 7, 7, 33
// and 12, which sum to 128 columns.
constexpr std::size_t kBbn = 0, kNummer = 1, kBezeichnung = 2, kEan = 3, kInfo = 4,
                      kWarengruppe = 5, kVerpackung = 6, kRabatt = 7, kMwst = 8, kGrundpreis = 9,
                      kUvp = 10, kLeer = 11, kZusatz = 12;

// Literals with a hex escape are split so the escape cannot swallow the hex letters after it.
// description() starts with a word below index 16, so the words from index 16 on only ever follow.
constexpr std::array<std::string_view, 24> kWords = {"Schraube",
                                                     "Mutter",
                                                     "Scheibe",
                                                     "Winkel",
                                                     "D\xFC"
                                                     "bel",
                                                     "Kabel",
                                                     "Rohr",
                                                     "Muffe",
                                                     "Schelle",
                                                     "Bogen",
                                                     "Ventil",
                                                     "Dichtung",
                                                     "Halter",
                                                     "Leiste",
                                                     "Profil",
                                                     "Platte",
                                                     "verzinkt",
                                                     "Edelstahl",
                                                     "wei\xDF",
                                                     "schwarz",
                                                     "M6x40",
                                                     "DN 50",
                                                     "1/2\"",
                                                     "10 m"};

// The umlauts of the Windows-1252 code page: ä ö ü ß.
constexpr std::array<std::string_view, 6> kCodePageWords = {"Gr\xFC\xDF"
                                                            "e",
                                                            "M\xF6"
                                                            "bel",
                                                            "K\xE4"
                                                            "lte",
                                                            "F\xFC"
                                                            "\xDF"
                                                            "e",
                                                            "\xC4"
                                                            "rger",
                                                            "Sch\xF6"
                                                            "n"};

constexpr std::array<std::string_view, 6> kSupplements = {"Stk", "Pck",    "m",
                                                          "kg",  "Karton", "Rolle"};

// The field's text left-aligned and padded with blanks (or cut) to `width`.
std::string leftAligned(std::string_view text, std::size_t width) {
    // substr clips longer text and resize pads shorter text with blanks, so the result is exactly
    // width bytes; for example Pck in width 12 gets nine blanks.
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

// The number right-aligned in `width`, padded with `pad`.
std::string rightAligned(std::string_view text, std::size_t width, char pad) {
    // Longer text keeps its last width characters; for example 12345 in width 2 gives 45.
    if (text.size() >= width)
        return std::string(text.substr(text.size() - width));
    return std::string(width - text.size(), pad) + std::string(text);
}

// The text as the decoder's trim leaves it: no codes <= 32 at either end.
std::string trimmed(std::string_view text) {
    // Only the ends are stripped, so inner blanks such as in DN 50 survive.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return std::string(text);
}

// EAN-13 check digit of the first 12 digits.
char eanCheckDigit(std::string_view first12) {
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (first12[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Kinds of malformed input next() can inject; Count is the number of kinds and is used to draw
// one.
enum class Trap {
    BlankPrice,
    PriceBehindBlanks,
    NegativePrice,
    GarbagePrice,
    ZeroEan,
    BlankEan,
    LettersInInteger,
    QuotedDescription,
    CodePageDescription,
    ShortLine,
    LongLine,
    Count
};

} // namespace

// Unsigned arithmetic wraps, so any seed yields a state; random() then advances it.
PriceListGenerator::PriceListGenerator(std::uint64_t seed, bool traps)
    : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
    , m_traps(traps) {}

// splitmix64: small, fast and the same everywhere.
std::uint64_t PriceListGenerator::random() {
    // Only the state advances by a fixed step; the shifts and multiplies scramble the returned
    // copy, not the state.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string PriceListGenerator::digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>('0' + below(10));
    return text;
}

std::string PriceListGenerator::description() {
    std::string text(kWords[below(16)]);
    // The loop runs more + 1 times, so a description has more + 2 words.
    const auto more = below(3);
    for (std::uint64_t i = 0; i <= more; ++i) {
        text += ' ';
        text += kWords[below(kWords.size())];
    }
    return text;
}

GeneratedArticle PriceListGenerator::next() {
    ++m_index;
    std::array<std::string, kTrelmFieldCount> fields; // the fields as written, full width

    fields[kBbn] = digits(7);
    // The modulo makes numbers wrap, so index 900001 gives 100001 again; with the dash and two
    // digits the number is 9 characters, padded to 11.
    fields[kNummer] = leftAligned(std::to_string(100000 + m_index % 900000) + "-" + digits(2), 11);
    fields[kBezeichnung] = leftAligned(description(), 29);
    // The prefix and ten digits form the 12 digits the check digit is computed from.
    std::string ean = "40" + digits(10);
    fields[kEan] = ean + eanCheckDigit(ean);
    if (below(10) == 0)
        fields[kEan] = "0000000000000"; // articles without a code are common
    fields[kInfo] = below(4) == 0 ? "A" : " ";
    fields[kWarengruppe] = rightAligned(std::to_string(below(99) + 1), 2, ' ');
    constexpr std::array<std::string_view, 5> units = {"1", "5", "10", "50", "100"};
    // For example 10 becomes 0010 or two blanks and 10; the expected text keeps the zeros and
    // loses the blanks.
    fields[kVerpackung] = rightAligned(units[below(units.size())], 4, below(2) ? '0' : ' ');
    fields[kRabatt] = std::to_string(below(10));
    fields[kMwst] = below(5) == 0 ? "2" : "1";
    std::optional<std::int64_t> base = static_cast<std::int64_t>(below(500000) + 1);
    // Retail adds 40% with integer division plus a random extra, so base 1000 with an extra of 37
    // gives 1437.
    std::optional<std::int64_t> retail =
        *base + *base * 4 / 10 + static_cast<std::int64_t>(below(100));
    fields[kGrundpreis] = rightAligned(std::to_string(*base), 7, '0');
    fields[kUvp] = rightAligned(std::to_string(*retail), 7, '0');
    fields[kLeer] = std::string(33, ' ');
    fields[kZusatz] = leftAligned(kSupplements[below(kSupplements.size())], 12);

    std::size_t cutAt = kTrelmFieldCount; // positions from here on are not in the line
    std::string overrun;                  // bytes behind column 128
    // At most one trap is applied per article, and each trap updates the expected values it
    // affects.
    if (m_traps && below(6) == 0) {
        switch (static_cast<Trap>(below(static_cast<std::uint64_t>(Trap::Count)))) {
        case Trap::BlankPrice:
            fields[kGrundpreis] = std::string(7, ' ');
            // A blank price field is expected to decode to no value.
            base.reset();
            break;
        case Trap::PriceBehindBlanks:
            // Same value padded with blanks instead of zeros, so the expected retail price is
            // unchanged.
            fields[kUvp] = rightAligned(std::to_string(*retail), 7, ' ');
            break;
        case Trap::NegativePrice:
            // The remainder keeps the sign and at most four digits inside 7 columns; base 123456
            // becomes -3456 behind two blanks and is expected as -3456.
            fields[kGrundpreis] = rightAligned("-" + std::to_string(*base % 10000), 7, ' ');
            base = -(*base % 10000);
            break;
        case Trap::GarbagePrice:
            // Both strings are 7 wide; no retail price is expected.
            fields[kUvp] = below(2) ? "12,3x  " : "n.a.   ";
            retail.reset();
            break;
        case Trap::ZeroEan:
            fields[kEan] = "0000000000000";
            break;
        case Trap::BlankEan:
            // The EAN text is not trimmed below, so the expected text keeps these blanks.
            fields[kEan] = below(2) ? std::string(13, ' ') : " " + fields[kEan].substr(1);
            break;
        case Trap::LettersInInteger:
            // The expected texts keep these values, trimmed, for example x or 1O0 with a letter O.
            fields[kWarengruppe] = below(2) ? "A1" : "x ";
            fields[kVerpackung] = below(2) ? "1O0 " : fields[kVerpackung];
            break;
        case Trap::QuotedDescription:
            // trimmed() removes the leading tab from the expected text, while the comma and quotes
            // stay.
            fields[kBezeichnung] = leftAligned("\tRohr, 1/2\" \"Premium\", 3 m", 29);
            break;
        case Trap::CodePageDescription:
            fields[kBezeichnung] = leftAligned(std::string(kCodePageWords[below(6)]) + ", " +
                                                   std::string(kCodePageWords[below(6)]),
                                               29);
            break;
        case Trap::ShortLine:
            // Fields from cutAt on are left out of the line and get no expected text or price.
            cutAt = static_cast<std::size_t>(below(kTrelmFieldCount));
            break;
        case Trap::LongLine:
            // The + 1 keeps the overrun non-empty.
            overrun = std::string(static_cast<std::size_t>(below(300) + 1), 'Z');
            overrun[overrun.size() / 2] = '\n'; // an LF inside a line is an ordinary character
            break;
        case Trap::Count:
            break;
        }
    }

    GeneratedArticle article;
    // The line carries no line ending; writePriceListFile adds CRLF.
    for (std::size_t i = 0; i < cutAt; ++i)
        article.line += fields[i];
    article.line += overrun;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kTrelmFieldCount); ++i) {
        if (i >= cutAt || i == kGrundpreis || i == kUvp)
            continue;
        // The EAN is kept as written, and an all-zero code is expected as empty text; the prices
        // are stored as numbers instead.
        article.texts[i] =
            i == kEan ? (fields[i] == "0000000000000" ? "" : fields[i]) : trimmed(fields[i]);
    }
    // A price is expected only if its field was written; a trap may already have reset it.
    if (cutAt > kGrundpreis)
        article.basePrice = base;
    if (cutAt > kUvp)
        article.retailPrice = retail;
    return article;
}

std::string priceListTail() {
    // A reader that stops at the Ctrl-Z byte never yields the NEVER-READ record after it.
    return "\x1A"
           "garbage behind the end of the file\r\n"
           "0000001NEVER-READ  this line is behind Ctrl-Z\r\n";
}

void writePriceListFile(const std::string& path, std::uint64_t lines, std::uint64_t seed,
                        bool traps) {
    // The unique_ptr closes the file if a write throws; at the end it is released and closed
    // explicitly so a failing fclose can be reported.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);

    PriceListGenerator generator(seed, traps);
    std::string chunk;
    for (std::uint64_t i = 0; i < lines; ++i) {
        chunk += generator.next().line;
        chunk += "\r\n";
        // Lines gather into chunks of at least 1 MiB before each write; the last line flushes the
        // rest, and zero lines write nothing here.
        if (chunk.size() >= (1 << 20) || i + 1 == lines) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
                throw std::runtime_error(path + ": " + std::strerror(errno));
            chunk.clear();
        }
    }
    // Only trap files get the tail, so a plain file ends with its last CRLF.
    if (traps) {
        const std::string tail = priceListTail();
        if (std::fwrite(tail.data(), 1, tail.size(), file.get()) != tail.size())
            throw std::runtime_error(path + ": " + std::strerror(errno));
    }
    if (std::fclose(file.release()) != 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
}
