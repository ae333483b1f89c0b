#include "export/office/word_processing/word_table_layout.h"

#include "export/office/word_processing/word_glyph_widths.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kTabBlanks = 4;

long long sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0LL);
}

// Adds `rest` to `widths` in proportion to `weights` (cumulative rounding:
// exactly `rest` is added). An all-zero weight list shares in proportion to
// the widths themselves.
void spread(std::vector<int>& widths, std::vector<long long> weights, long long rest) {
    weights.resize(widths.size());
    long long total = std::accumulate(weights.begin(), weights.end(), 0LL);
    if (total == 0) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            weights[i] = widths[i];
        total = sum(widths);
    }
    long long sofar = 0;
    long long given = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        sofar += weights[i];
        const long long edge = rest * sofar / total;
        widths[i] += static_cast<int>(edge - given);
        given = edge;
    }
}

// The rest of textWidth to the columns that wrap: in proportion to what
// they lack for one line.
void giveRestToWrapping(std::vector<int>& widths, const std::vector<int>& natural, int textWidth) {
    std::vector<long long> weights(widths.size());
    for (std::size_t c = 0; c < widths.size(); ++c)
        weights[c] = std::max(0, natural[c] - widths[c]);
    spread(widths, std::move(weights), textWidth - sum(widths));
}

} // namespace

WordTextExtent wordTextExtent(std::string_view text, bool bold) {
    const std::array<std::uint16_t, 256>& glyphs =
        bold ? kWordGlyphWidthsBold : kWordGlyphWidthsRegular;
    const std::uint64_t blank = glyphs[' '];
    WordTextExtent extent;
    std::uint64_t word = 0;
    std::uint64_t line = 0;
    for (const char c : text) {
        switch (c) {
        case ' ':
            extent.word = std::max(extent.word, word);
            word = 0;
            line += blank;
            break;
        case '\t':
            extent.word = std::max(extent.word, word);
            word = 0;
            line += kTabBlanks * blank;
            break;
        case '\r':
        case '\n':
            extent.word = std::max(extent.word, word);
            extent.line = std::max(extent.line, line);
            word = 0;
            line = 0;
            break;
        default: {
            const std::uint64_t width = glyphs[static_cast<unsigned char>(c)];
            word += width;
            line += width;
        }
        }
    }
    extent.word = std::max(extent.word, word);
    extent.line = std::max(extent.line, line);
    return extent;
}

int wordTwipsOfUnits(std::uint64_t units, int fontHalfPoints) {
    // One em is the font size: halfPoints * 10 twips. Saturates far beyond
    // any page (a cell of megabytes on one line), so sums stay in range.
    constexpr std::uint64_t kMost = std::uint64_t(1) << 28;
    const std::uint64_t scaled = std::min(units, kMost) * std::uint64_t(fontHalfPoints) * 10;
    return static_cast<int>(
        std::min((scaled + kWordGlyphUnitsPerEm - 1) / kWordGlyphUnitsPerEm, kMost));
}

std::vector<WordColumnExtent> wordMeasureColumns(const WordTable& table, int fontHalfPoints,
                                                 bool boldTitles) {
    const int columns = table.columnCount();
    std::vector<WordTextExtent> title(std::size_t(columns), WordTextExtent{});
    std::vector<WordTextExtent> data(std::size_t(columns), WordTextExtent{});
    for (int column = 1; column <= columns; ++column)
        title[std::size_t(column - 1)] = wordTextExtent(table.cellText(1, column), boldTitles);
    if (table.dataExtentsExact()) {
        // Kept up to date by the table as its cells were filled.
        for (std::size_t c = 0; c < data.size(); ++c) {
            data[c].word = table.dataExtents()[c].word;
            data[c].line = table.dataExtents()[c].line;
        }
    } else {
        std::vector<std::string_view> texts;
        for (int row = 2; row <= table.rowCount(); ++row) {
            table.rowTexts(row, texts);
            for (std::size_t c = 0; c < data.size(); ++c) {
                const WordTextExtent extent = wordTextExtent(texts[c], false);
                data[c].word = std::max(data[c].word, extent.word);
                data[c].line = std::max(data[c].line, extent.line);
            }
        }
    }
    std::vector<WordColumnExtent> extents(static_cast<std::size_t>(columns));
    for (std::size_t c = 0; c < extents.size(); ++c) {
        extents[c].dataWord = wordTwipsOfUnits(data[c].word, fontHalfPoints);
        extents[c].titleWord = wordTwipsOfUnits(title[c].word, fontHalfPoints);
        extents[c].line = wordTwipsOfUnits(std::max(title[c].line, data[c].line), fontHalfPoints);
    }
    return extents;
}

std::vector<int> wordShareColumns(const std::vector<WordColumnExtent>& columns, int textWidth,
                                  int fontHalfPoints) {
    const std::size_t count = columns.size();
    const int wordCap = std::max(1, textWidth / 3);
    std::vector<int> hard(count), soft(count), natural(count);
    for (std::size_t c = 0; c < count; ++c) {
        hard[c] = std::min(columns[c].dataWord, wordCap) + kWordCellRoom;
        soft[c] = std::max(hard[c], std::min(columns[c].titleWord, wordCap) + kWordCellRoom);
        natural[c] = std::max(soft[c], columns[c].line + kWordCellRoom);
    }
    if (sum(natural) <= textWidth) {
        spread(natural, {}, textWidth - sum(natural));
        return natural;
    }
    if (sum(soft) <= textWidth) {
        giveRestToWrapping(soft, natural, textWidth);
        return soft;
    }
    if (sum(hard) > textWidth)
        return hard;
    // Titles in k lines: the smallest k whose widths fit. By 64 lines a
    // title of any real length has one letter a line.
    const int em = fontHalfPoints * 10;
    std::vector<int> widths(count);
    for (int lines = 2; lines <= 64; ++lines) {
        for (std::size_t c = 0; c < count; ++c) {
            const int title = std::min(columns[c].titleWord, wordCap);
            widths[c] = std::max(hard[c], (title + lines - 1) / lines + em + kWordCellRoom);
            widths[c] = std::min(widths[c], soft[c]);
        }
        if (sum(widths) <= textWidth) {
            giveRestToWrapping(widths, natural, textWidth);
            return widths;
        }
    }
    giveRestToWrapping(hard, soft, textWidth);
    return hard;
}

std::vector<int> wordColumnWidths(const WordTable& table, int textWidth, int fontHalfPoints,
                                  bool boldTitles) {
    return wordShareColumns(wordMeasureColumns(table, fontHalfPoints, boldTitles), textWidth,
                            fontHalfPoints);
}

int wordTableIndent(const std::vector<int>& widths, int textWidth, int margin) {
    const long long excess = sum(widths) - textWidth;
    if (excess <= 0)
        return 0;
    return -static_cast<int>(std::min<long long>(excess / 2, margin));
}

WordDocumentLayout wordDocumentLayout(const WordDocument& document) {
    const int halfPoints = wordFontHalfPoints(document.fontSize());
    std::vector<std::vector<WordColumnExtent>> measured;
    measured.reserve(document.tableCount());
    WordDocumentLayout layout;
    layout.page = wordPageGeometry(document.orientation());
    bool turn = false;
    for (std::size_t i = 0; i < document.tableCount(); ++i) {
        const WordTable& table = document.table(i);
        measured.push_back(
            wordMeasureColumns(table, halfPoints, wordTableLook(table.format()).titleBold));
        if (!layout.page.landscape) {
            // Whole title words and numbers across the portrait page?
            const int textWidth = layout.page.textWidth();
            const int wordCap = std::max(1, textWidth / 3);
            long long soft = 0;
            for (const WordColumnExtent& column : measured.back())
                soft +=
                    std::min(std::max(column.dataWord, column.titleWord), wordCap) + kWordCellRoom;
            turn = turn || soft > textWidth;
        }
    }
    if (turn)
        layout.page = wordPageGeometry(WordOrientation::Landscape);
    for (const std::vector<WordColumnExtent>& columns : measured) {
        WordTableLayout table;
        table.widths = wordShareColumns(columns, layout.page.textWidth(), halfPoints);
        table.indent = wordTableIndent(table.widths, layout.page.textWidth(), layout.page.margin);
        layout.tables.push_back(std::move(table));
    }
    return layout;
}
