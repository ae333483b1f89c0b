#include "export/office/spreadsheet/xls_records.h"

#include "base/windows1252.h"
#include "export/office/spreadsheet/xls_bytes.h"

#include <algorithm>
#include <cstring>

namespace xls {

namespace {

void putHeader(std::string& out, std::uint16_t id, std::uint16_t size) {
    putU16(out, id);
    putU16(out, size);
}

// Characters of a text as stored: 1 byte each (Latin-1) or 2 (UTF-16LE).
void putCharacters(std::string& out, std::string_view text, bool wide) {
    if (!wide) {
        out.append(text);
        return;
    }
    for (unsigned char c : text)
        putU16(out, static_cast<std::uint16_t>(windows1252::codePoint(c)));
}

// A text with a 1- or 2-byte character count and the flags byte.
void putUnicodeString(std::string& out, std::string_view text, bool longCount) {
    bool wide = !windows1252::isLatin1(text);
    if (longCount)
        putU16(out, static_cast<std::uint16_t>(text.size()));
    else
        putU8(out, static_cast<std::uint8_t>(text.size()));
    putU8(out, wide ? 1 : 0);
    putCharacters(out, text, wide);
}

// Builds the SST and CONTINUE records; remembers where bucket starts lie.
class SstBuilder {
public:
    SstBuilder(std::string& out, std::uint64_t streamOffset)
        : m_out(out)
        , m_streamOffset(streamOffset) {}

    void begin(std::uint32_t totalCount, std::uint32_t uniqueCount) {
        startRecord(kSst);
        putU32(m_out, totalCount);
        putU32(m_out, uniqueCount);
    }

    // Adds one string; returns its stream offset and its offset in its
    // record (from the record header).
    std::pair<std::uint64_t, std::uint16_t> add(std::string_view text) {
        bool wide = !windows1252::isLatin1(text);
        std::size_t charSize = wide ? 2 : 1;
        std::size_t firstPiece = 3 + (text.empty() ? 0 : charSize);
        if (room() < firstPiece)
            startRecord(kContinue);
        std::pair<std::uint64_t, std::uint16_t> where{
            m_streamOffset + m_out.size(),
            static_cast<std::uint16_t>(m_out.size() - m_recordStart)};
        putU16(m_out, static_cast<std::uint16_t>(text.size()));
        putU8(m_out, wide ? 1 : 0);
        std::string_view left = text;
        for (;;) {
            std::size_t fit = std::min(left.size(), room() / charSize);
            putCharacters(m_out, left.substr(0, fit), wide);
            left.remove_prefix(fit);
            if (left.empty())
                break;
            startRecord(kContinue);
            putU8(m_out, wide ? 1 : 0);
        }
        return where;
    }

    void end() { closeRecord(); }

private:
    std::size_t room() const { return kMaxRecordBody - (m_out.size() - m_recordStart - 4); }

    void startRecord(std::uint16_t id) {
        closeRecord();
        m_recordStart = m_out.size();
        putHeader(m_out, id, 0);
        m_open = true;
    }

    void closeRecord() {
        if (!m_open)
            return;
        auto size = static_cast<std::uint16_t>(m_out.size() - m_recordStart - 4);
        m_out[m_recordStart + 2] = static_cast<char>(size & 0xFF);
        m_out[m_recordStart + 3] = static_cast<char>(size >> 8);
        m_open = false;
    }

    std::string& m_out;
    std::uint64_t m_streamOffset;
    std::size_t m_recordStart = 0;
    bool m_open = false;
};

} // namespace

void putBof(std::string& out, std::uint16_t substreamType) {
    putHeader(out, kBof, 16);
    putU16(out, 0x0600);
    putU16(out, substreamType);
    putU16(out, 0x0DBB);
    putU16(out, 0x07CC);
    putU32(out, 0);
    putU32(out, 6);
}

void putEof(std::string& out) {
    putHeader(out, kEof, 0);
}

void putCodepage(std::string& out) {
    putHeader(out, kCodepage, 2);
    putU16(out, 1200);
}

void putWindow1(std::string& out) {
    putHeader(out, kWindow1, 18);
    putU16(out, 0x0168); // left, in twips
    putU16(out, 0x001E); // top
    putU16(out, 0x3A5C); // width
    putU16(out, 0x2328); // height
    putU16(out, 0x0038); // scroll bars and sheet tabs shown
    putU16(out, 0);      // active sheet
    putU16(out, 0);      // first visible tab
    putU16(out, 1);      // selected sheets
    putU16(out, 0x0258); // tab bar width, per mille
}

void putDateMode(std::string& out) {
    putHeader(out, kDateMode, 2);
    putU16(out, 0);
}

void putFont(std::string& out, std::uint16_t heightTwips, std::string_view name, bool bold) {
    std::string body;
    putU16(body, heightTwips);
    putU16(body, bold ? 1 : 0);     // bold (readers of older versions look here), not italic
    putU16(body, 0x7FFF);           // automatic colour
    putU16(body, bold ? 700 : 400); // bold or normal weight
    putU16(body, 0);                // no super- or subscript
    putU8(body, 0);                 // no underline
    putU8(body, 0);                 // font family
    putU8(body, 0);                 // character set
    putU8(body, 0);
    putUnicodeString(body, name, false);
    putHeader(out, kFont, static_cast<std::uint16_t>(body.size()));
    out += body;
}

void putFormat(std::string& out, std::uint16_t index, std::string_view format) {
    std::string body;
    putU16(body, index);
    putUnicodeString(body, format, true);
    putHeader(out, kFormat, static_cast<std::uint16_t>(body.size()));
    out += body;
}

void putXf(std::string& out, std::uint16_t font, std::uint16_t format, std::uint16_t typeAndParent,
           std::uint8_t usedAttributes) {
    putHeader(out, kXf, 20);
    putU16(out, font);
    putU16(out, format);
    putU16(out, typeAndParent);
    putU8(out, 0x20); // general horizontal, bottom vertical alignment
    putU8(out, 0);    // no rotation
    putU8(out, 0);    // no indent
    putU8(out, usedAttributes);
    putU32(out, 0);      // no borders
    putU32(out, 0);      // no diagonal, no fill pattern
    putU16(out, 0x20C0); // pattern colours: system foreground 64, background 65
}

void putStyle(std::string& out, std::uint16_t xfIndex, std::uint8_t builtInId) {
    putHeader(out, kStyle, 4);
    putU16(out, static_cast<std::uint16_t>(xfIndex | 0x8000));
    putU8(out, builtInId);
    putU8(out, 0xFF);
}

std::size_t putBoundSheet(std::string& out, std::string_view name) {
    std::string body;
    putU32(body, 0); // stream offset of the sheet's BOF, patched later
    putU8(body, 0);  // visible
    putU8(body, 0);  // worksheet
    putUnicodeString(body, name, false);
    putHeader(out, kBoundSheet, static_cast<std::uint16_t>(body.size()));
    std::size_t position = out.size();
    out += body;
    return position;
}

void putSharedStrings(std::string& out, std::uint64_t streamOffset,
                      const std::vector<std::string_view>& strings, std::uint32_t totalCount) {
    auto unique = static_cast<std::uint32_t>(strings.size());
    std::uint32_t perBucket = std::max<std::uint32_t>(8, (unique + 127) / 128);
    std::vector<std::pair<std::uint64_t, std::uint16_t>> buckets;

    SstBuilder builder(out, streamOffset);
    builder.begin(totalCount, unique);
    for (std::uint32_t i = 0; i < unique; ++i) {
        auto where = builder.add(strings[i]);
        if (i % perBucket == 0)
            buckets.push_back(where);
    }
    builder.end();

    putHeader(out, kExtSst, static_cast<std::uint16_t>(2 + 8 * buckets.size()));
    putU16(out, static_cast<std::uint16_t>(perBucket));
    for (const auto& [offset, inRecord] : buckets) {
        putU32(out, static_cast<std::uint32_t>(offset));
        putU16(out, inRecord);
        putU16(out, 0);
    }
}

void putSetup(std::string& out, bool landscape) {
    putHeader(out, kSetup, 34);
    putU16(out, 9);   // A4
    putU16(out, 100); // scale, per cent
    putU16(out, 1);   // first page number
    putU16(out, 1);   // fit to 1 page wide
    putU16(out, 1);   // and 1 page tall (unused: fit-to-page is off)
    putU16(out, landscape ? 0x0000 : 0x0002);
    putU16(out, 600); // horizontal resolution, dpi
    putU16(out, 600); // vertical resolution
    putF64(out, 0.5); // header margin, inches
    putF64(out, 0.5); // footer margin
    putU16(out, 1);   // copies
}

void putDefColWidth(std::string& out, std::uint16_t characters) {
    putHeader(out, kDefColWidth, 2);
    putU16(out, characters);
}

void putColInfo(std::string& out, std::uint16_t column, double widthCharacters) {
    putHeader(out, kColInfo, 12);
    putU16(out, column);
    putU16(out, column);
    putU16(out, static_cast<std::uint16_t>(std::min(widthCharacters * 256.0, 65535.0)));
    putU16(out, 15); // the default cell XF
    putU16(out, 0);  // visible, not collapsed
    putU16(out, 0);
}

void putDimensions(std::string& out, std::uint32_t rowCount, std::uint16_t columnCount) {
    putHeader(out, kDimensions, 14);
    putU32(out, 0);
    putU32(out, rowCount);
    putU16(out, 0);
    putU16(out, columnCount);
    putU16(out, 0);
}

void putWindow2(std::string& out, bool frozenPanes) {
    putHeader(out, kWindow2, 18);
    // Grid, headers, zeros, outline shown; selected; paged; with frozen
    // panes also 0x0008 (frozen) and 0x0100 (frozen without a split bar).
    putU16(out, frozenPanes ? 0x07BE : 0x06B6);
    putU16(out, 0);    // top row
    putU16(out, 0);    // left column
    putU16(out, 0x40); // grid line colour: automatic
    putU16(out, 0);
    putU16(out, 0); // zoom of the page-break preview: default
    putU16(out, 0); // zoom of the normal view: default
    putU32(out, 0);
}

void putFrozenRows(std::string& out, std::uint16_t rows) {
    putHeader(out, kPane, 10);
    putU16(out, 0);    // no columns frozen
    putU16(out, rows); // rows frozen
    putU16(out, rows); // top row visible in the lower pane
    putU16(out, 0);    // left column visible in the right pane
    putU8(out, 2);     // active pane: lower left
    putU8(out, 0);
}

namespace {

// A cell record (header, row, column, XF, then `body`) in one append.
template <std::size_t N>
void putCellRecord(std::string& out, std::uint16_t id, std::uint16_t row, std::uint16_t column,
                   std::uint16_t xf, const char (&body)[N]) {
    char record[10 + N];
    char* at = storeLittleEndian(record, id);
    at = storeLittleEndian(at, static_cast<std::uint16_t>(6 + N));
    at = storeLittleEndian(at, row);
    at = storeLittleEndian(at, column);
    at = storeLittleEndian(at, xf);
    std::memcpy(at, body, N);
    out.append(record, sizeof record);
}

} // namespace

void putLabelSst(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                 std::uint32_t index) {
    char body[4];
    storeLittleEndian(body, index);
    putCellRecord(out, kLabelSst, row, column, xf, body);
}

void putNumber(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
               double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char body[8];
    storeLittleEndian(body, bits);
    putCellRecord(out, kNumber, row, column, xf, body);
}

void putInteger(std::string& out, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                std::int32_t value) {
    constexpr std::int32_t kRkMax = (1 << 29) - 1;
    constexpr std::int32_t kRkMin = -(1 << 29);
    if (value < kRkMin || value > kRkMax) {
        putNumber(out, row, column, xf, value);
        return;
    }
    char body[4];
    storeLittleEndian(body, (static_cast<std::uint32_t>(value) << 2) | 0x02);
    putCellRecord(out, kRk, row, column, xf, body);
}

void patchU32(std::string& out, std::size_t position, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[position + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace xls
