#pragma once

#include "import/trelm_layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Makes Trelm price-list lines (layout in import/trelm_layout.h) with
// realistic content, deterministic in the seed: the same seed gives the same
// lines on every machine.
//
// With traps, about one line in six carries one of the faults real files
// have: blank or malformed prices, prices behind blanks or with a sign, the
// EAN of zeros or of blanks, letters in integer fields, descriptions with
// commas, quotes, tabs and Windows-1252 umlauts (bytes E4 F6 FC DF), lines
// cut short at a field boundary, and lines running far past column 128.

// One generated line and what decoding it must give.
struct GeneratedArticle {
    std::string line; // the line's bytes, without its line break
    // Per position, the decoded text: trimmed for text and integer positions,
    // the 13 characters or "" for the EAN; unused ("") for the two prices.
    std::array<std::string, kTrelmFieldCount> texts;
    // The two prices in hundredths (GRUNDPREIS, UVP); none when the field is
    // blank, missing or no number.
    std::optional<std::int64_t> basePrice;
    std::optional<std::int64_t> retailPrice;
};

class PriceListGenerator {
public:
    explicit PriceListGenerator(std::uint64_t seed = 1, bool traps = false);

    // The next line of the list.
    GeneratedArticle next();

private:
    std::uint64_t random();
    std::uint64_t below(std::uint64_t bound) { return random() % bound; }
    std::string digits(int count);
    std::string description();

    std::uint64_t m_state;
    bool m_traps;
    std::uint64_t m_index = 0;
};

// The bytes that end a list written with traps: a Ctrl-Z and a few lines
// behind it that a reader must never see.
std::string priceListTail();

// Writes `lines` generated lines to `path`, each ended by CR LF; with traps the
// tail of priceListTail() follows. Throws std::runtime_error when the file
// cannot be written.
void writePriceListFile(const std::string& path, std::uint64_t lines, std::uint64_t seed,
                        bool traps);
