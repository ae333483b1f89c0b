#include "export/office/word_processing/word_table_layout.h"

#include "export/office/word_processing/word_glyph_widths.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kTabBlanks = 4;

// Letters of Windows-1252: A-Z, a-z, the accented letters from 0xC0 on (but
// the signs x and /), and the Š Œ Ž š œ ž Ÿ of 0x8A to 0x9F.
bool isLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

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

// Case 3: the titles that do not fit break into more lines, one line more
// at a time for the column whose title takes the most room beyond its data,
// until the widths fit (so short titles stay whole while the long ones
// break). A title in k lines needs 1/k of its widest word plus one em for the
// uneven break. REQUIRES: sum(hard) <= textWidth.
std::vector<int> breakTitles(const std::vector<WordColumnExtent>& columns,
                             const std::vector<int>& soft, const std::vector<int>& hard,
                             int textWidth, int wordCap, int em) {
    constexpr int kMostLines = 64; // by then a title has one letter a line
    std::vector<int> widths = soft;
    std::vector<int> lines(widths.size(), 1);
    long long total = sum(widths);
    while (total > textWidth) {
        std::size_t widest = 0;
        for (std::size_t c = 1; c < widths.size(); ++c)
            if (widths[c] - hard[c] > widths[widest] - hard[widest])
                widest = c;
        const int title = std::min(columns[widest].titleWord, wordCap);
        const int k = ++lines[widest];
        const int width = k > kMostLines
                              ? hard[widest]
                              : std::max(hard[widest], (title + k - 1) / k + em + kWordCellRoom);
        total -= widths[widest] - std::min(width, widths[widest]);
        widths[widest] = std::min(width, widths[widest]);
    }
    return widths;
}

// Case 4: lowers the widest of the columns marked in `which` to one common
// width (each no narrower than its floor) until the widths add up to
// textWidth, which they then do exactly. False, with those columns at their
// floors, when that is not enough.
bool narrowTo(std::vector<int>& widths, const std::vector<int>& floor,
              const std::vector<bool>& which, int textWidth) {
    const auto totalAt = [&](int cap) {
        long long total = 0;
        for (std::size_t c = 0; c < widths.size(); ++c)
            total += which[c] ? std::max(floor[c], std::min(widths[c], cap)) : widths[c];
        return total;
    };
    if (totalAt(0) > textWidth) {
        for (std::size_t c = 0; c < widths.size(); ++c)
            if (which[c])
                widths[c] = floor[c];
        return false;
    }
    // The widest common cap that fits.
    int low = 0;
    int high = *std::max_element(widths.begin(), widths.end());
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (totalAt(middle) <= textWidth)
            low = middle;
        else
            high = middle - 1;
    }
    std::vector<long long> capped(widths.size(), 0);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (!which[c])
            continue;
        const int width = std::max(floor[c], std::min(widths[c], low));
        if (width < widths[c])
            capped[c] = 1;
        widths[c] = width;
    }
    // What the cap's rounding left goes to the columns it narrowed.
    spread(widths, std::move(capped), textWidth - sum(widths));
    return true;
}

} // namespace

WordTextExtent wordTextExtent(std::string_view text, bool bold) {
    const std::array<std::uint16_t, 256>& glyphs =
        bold ? kWordGlyphWidthsBold : kWordGlyphWidthsRegular;
    const std::uint64_t blank = glyphs[' '];
    WordTextExtent extent;
    std::uint64_t word = 0;
    std::uint64_t line = 0;
    bool wordHasLetter = false;
    const auto endWord = [&] {
        extent.word = std::max(extent.word, word);
        if (!wordHasLetter)
            extent.numberWord = std::max(extent.numberWord, word);
        word = 0;
        wordHasLetter = false;
    };
    for (const char c : text) {
        switch (c) {
        case ' ':
            endWord();
            line += blank;
            break;
        case '\t':
            endWord();
            line += kTabBlanks * blank;
            break;
        case '\r':
        case '\n':
            endWord();
            extent.line = std::max(extent.line, line);
            line = 0;
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            const std::uint64_t width = glyphs[byte];
            wordHasLetter = wordHasLetter || isLetter(byte);
            word += width;
            line += width;
        }
        }
    }
    endWord();
    extent.line = std::max(extent.line, line);
    return extent;
}

int wordTextLines(std::string_view text, std::uint64_t room, bool bold) {
    const std::array<std::uint16_t, 256>& glyphs =
        bold ? kWordGlyphWidthsBold : kWordGlyphWidthsRegular;
    const std::uint64_t blank = glyphs[' '];
    room = std::max<std::uint64_t>(room, 1);
    int lines = 1;
    std::uint64_t line = 0; // the current line up to the end of its last word
    std::uint64_t gap = 0;  // blanks after that word
    std::uint64_t word = 0; // the word being read
    const auto endWord = [&] {
        if (word > 0) {
            line += gap + word;
            gap = 0;
            word = 0;
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case ' ':
            endWord();
            gap += blank;
            break;
        case '\t':
            endWord();
            gap += kTabBlanks * blank;
            break;
        case '\r':
        case '\n':
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++lines;
            line = gap = word = 0;
            break;
        default: {
            const std::uint64_t width = glyphs[static_cast<unsigned char>(c)];
            if (width == 0)
                break;
            word += width;
            if (line + gap + word <= room)
                break;
            if (line > 0) {
                // The word goes to the next line, without the blanks before it.
                ++lines;
                line = gap = 0;
                if (word <= room)
                    break;
            }
            if (word > width) {
                // Wider than a whole line: the word breaks before this glyph.
                ++lines;
                gap = 0;
                word = width;
            }
        }
        }
    }
    return lines;
}

int wordLineTwips(int fontHalfPoints) {
    return (fontHalfPoints * 10 * kWordLinePercent + 99) / 100;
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
            data[c].numberWord = table.dataExtents()[c].numberWord;
            data[c].line = table.dataExtents()[c].line;
        }
    } else {
        std::vector<std::string_view> texts;
        for (int row = 2; row <= table.rowCount(); ++row) {
            table.rowTexts(row, texts);
            for (std::size_t c = 0; c < data.size(); ++c) {
                const WordTextExtent extent = wordTextExtent(texts[c], false);
                data[c].word = std::max(data[c].word, extent.word);
                data[c].numberWord = std::max(data[c].numberWord, extent.numberWord);
                data[c].line = std::max(data[c].line, extent.line);
            }
        }
    }
    std::vector<WordColumnExtent> extents(static_cast<std::size_t>(columns));
    for (std::size_t c = 0; c < extents.size(); ++c) {
        extents[c].dataWord = wordTwipsOfUnits(data[c].word, fontHalfPoints);
        extents[c].dataNumberWord = wordTwipsOfUnits(data[c].numberWord, fontHalfPoints);
        extents[c].titleWord = wordTwipsOfUnits(title[c].word, fontHalfPoints);
        extents[c].line = wordTwipsOfUnits(std::max(title[c].line, data[c].line), fontHalfPoints);
    }
    return extents;
}

std::vector<int> wordShareColumns(const std::vector<WordColumnExtent>& columns, int textWidth,
                                  int fontHalfPoints) {
    const std::size_t count = columns.size();
    const int wordCap = std::max(1, textWidth / 3);
    const int em = fontHalfPoints * 10;
    std::vector<int> hard(count), soft(count), natural(count), floor(count);
    for (std::size_t c = 0; c < count; ++c) {
        hard[c] = std::min(columns[c].dataWord, wordCap) + kWordCellRoom;
        soft[c] = std::max(hard[c], std::min(columns[c].titleWord, wordCap) + kWordCellRoom);
        natural[c] = std::max(soft[c], columns[c].line + kWordCellRoom);
        const int number = std::min(columns[c].dataNumberWord, wordCap) + kWordCellRoom;
        floor[c] = std::min(hard[c], std::max(number, kWordBrokenWordEms * em + kWordCellRoom));
    }
    if (sum(natural) <= textWidth) {
        spread(natural, {}, textWidth - sum(natural));
        return natural;
    }
    if (sum(soft) <= textWidth) {
        giveRestToWrapping(soft, natural, textWidth);
        return soft;
    }
    if (sum(hard) <= textWidth) {
        std::vector<int> widths = breakTitles(columns, soft, hard, textWidth, wordCap, em);
        giveRestToWrapping(widths, natural, textWidth);
        return widths;
    }
    // Words wider than the page allows: break the words of the columns that
    // wrap (descriptions) first, then those of the other text columns, the
    // longest first; numbers stay whole.
    std::vector<int> widths = hard;
    std::vector<bool> wraps(count), text(count);
    for (std::size_t c = 0; c < count; ++c) {
        text[c] = floor[c] < hard[c];
        wraps[c] = text[c] && natural[c] > soft[c];
    }
    if (!narrowTo(widths, floor, wraps, textWidth))
        narrowTo(widths, floor, text, textWidth);
    return widths;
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

namespace {

// The height a border line takes, in twips: a double line is two lines with
// a line's width between them.
int borderTwips(const WordBorder& border) {
    return border.line == WordBorderLine::Double ? 3 * border.twips() : border.twips();
}

} // namespace

WordPageBreaker::WordPageBreaker(const WordTable& table, const std::vector<int>& widths,
                                 int fontHalfPoints, int pageHeight, int usedAbove)
    : m_rooms(widths.size())
    , m_fits(widths.size(), false)
    , m_lineTwips(wordLineTwips(fontHalfPoints))
    , m_pageHeight(pageHeight)
    , m_used(usedAbove) {
    const WordTableLook& look = wordTableLook(table.format());
    const std::uint64_t emTwips = std::uint64_t(fontHalfPoints) * 10;
    for (std::size_t c = 0; c < widths.size(); ++c)
        m_rooms[c] =
            std::uint64_t(std::max(1, widths[c] - kWordCellRoom)) * kWordGlyphUnitsPerEm / emTwips;
    // Each page's table: the outer border at its top and bottom, the title
    // row (always wrapped) with the line under it; each data row: the line
    // under it.
    m_rowBorders = borderTwips(look.inner);
    std::vector<std::string_view> titles;
    table.rowTexts(1, titles);
    m_titleHeight = 2 * borderTwips(look.outer) + borderTwips(look.underTitle) +
                    rowHeight(titles, look.titleBold, 0);
    m_used += m_titleHeight;
    // A column whose widest line fits shows every data cell on one line a
    // paragraph: only its cells with a line end need wrapping.
    if (table.dataExtentsExact()) {
        for (std::size_t c = 0; c < widths.size() && c < table.dataExtents().size(); ++c)
            m_fits[c] = table.dataExtents()[c].line <= m_rooms[c];
    }
}

int WordPageBreaker::rowHeight(const std::vector<std::string_view>& texts, bool bold,
                               int borders) const {
    int lines = 1;
    for (std::size_t c = 0; c < texts.size() && c < m_rooms.size(); ++c) {
        const std::string_view text = texts[c];
        if (text.empty() || (m_fits[c] && text.find_first_of("\r\n") == std::string_view::npos))
            continue;
        lines = std::max(lines, wordTextLines(text, m_rooms[c], bold));
    }
    return lines * m_lineTwips + borders;
}

bool WordPageBreaker::breaksBefore(const std::vector<std::string_view>& texts) {
    const int height = rowHeight(texts, false, m_rowBorders);
    const bool breaks = m_rowsOnPage > 0 && m_used + height > m_pageHeight - kWordPageBreakRoom;
    if (breaks) {
        m_used = kWordPageBreakRoom / 2 + m_titleHeight;
        m_rowsOnPage = 0;
    }
    // A row taller than a page runs on over the next ones.
    const long long end = (long long)m_used + height;
    m_used = int(end > m_pageHeight ? end % m_pageHeight : end);
    ++m_rowsOnPage;
    return breaks;
}

int WordPageBreaker::used() const {
    return m_used;
}

std::vector<int> wordPageStarts(const WordTable& table, const std::vector<int>& widths,
                                int fontHalfPoints, int pageHeight, int& used) {
    WordPageBreaker pages(table, widths, fontHalfPoints, pageHeight, used);
    std::vector<int> starts;
    std::vector<std::string_view> texts;
    for (int row = 2; row <= table.rowCount(); ++row) {
        table.rowTexts(row, texts);
        if (pages.breaksBefore(texts))
            starts.push_back(row);
    }
    used = pages.used();
    return starts;
}

std::vector<int> wordPageStarts(const WordDocument& document, const WordDocumentLayout& layout,
                                std::size_t index) {
    int used = layout.tables.at(index).usedAbove;
    return wordPageStarts(document.table(index), layout.tables.at(index).widths,
                          wordFontHalfPoints(document.fontSize()), layout.page.textHeight(), used);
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
    // Where each table begins on its page, following the blocks down the
    // pages: the rows of a table are followed only when another table comes
    // after it (the exporter's one table costs nothing here).
    const int pageHeight = layout.page.textHeight();
    const int lineTwips = wordLineTwips(halfPoints);
    const std::uint64_t textRoom = std::uint64_t(layout.page.textWidth()) * kWordGlyphUnitsPerEm /
                                   (std::uint64_t(halfPoints) * 10);
    int used = 0;
    std::size_t tablesLeft = document.tableCount();
    for (const WordDocument::Block& block : document.blocks()) {
        if (block.kind == WordDocument::Block::Kind::Table) {
            WordTableLayout& table = layout.tables.at(block.index);
            table.usedAbove = used;
            if (--tablesLeft > 0)
                wordPageStarts(document.table(block.index), table.widths, halfPoints, pageHeight,
                               used);
        } else if (tablesLeft > 0) {
            const long long height =
                (long long)wordTextLines(document.paragraph(block.index), textRoom, false) *
                lineTwips;
            used = int((used + height) % pageHeight);
        }
    }
    return layout;
}
