/*
 * Converts each raw line into Windows-1252 text cut to a character count, and returns a view into
 * m_out that is valid until the next call. Under Automatic, convert() settles m_file once: from
 * the sample on the first call, or else at the first line with a high byte. After that, each
 * high-byte line is judged by itself. The table and UTF-8 paths add each character that becomes
 * '?' to m_replaced.
 */
#include "import/line_text_converter.h"

#include "import/trelm_layout.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kUtf8MaxBytes = 4;

// linesIn() and ImportResult count lines by code page, the last one included.
static_assert(static_cast<std::size_t>(CodePage::Iso885915) + 1 == 6);

} // namespace

std::size_t LineTextConverter::rawKeepLimit(std::size_t characters) const {
    if (m_requested != CodePage::Automatic && m_requested != CodePage::Utf8)
        return characters;
    // Four bytes a character are kept only where the file may be UTF-8, and the product stops at
    // SIZE_MAX instead of wrapping: 128 characters keep 512 bytes.
    return characters > SIZE_MAX / kUtf8MaxBytes ? SIZE_MAX : characters * kUtf8MaxBytes;
}

void LineTextConverter::addSample(std::string_view piece) {
    if (m_requested != CodePage::Automatic)
        return;
    // Only the first piece begins the file, so the mark is looked for there alone, and it is kept
    // out of the evidence.
    if (!m_sampled && piece.starts_with(kByteOrderMark)) {
        m_byteOrderMark = true;
        piece.remove_prefix(kByteOrderMark.size());
    }
    m_sampled = true;
    m_sample.add(piece);
}

void LineTextConverter::decide(const CodePageEvidence& evidence) {
    // A byte order mark settles UTF-8 whatever the evidence says, and it leaves m_clearCut
    // untouched.
    if (m_byteOrderMark) {
        m_file = CodePage::Utf8;
        return;
    }
    const CodePageVerdict verdict = evidence.verdict();
    m_file = verdict.codePage;
    m_clearCut = verdict.clearCut;
}

std::string_view LineTextConverter::convert(std::string_view raw, std::string_view ahead,
                                            std::size_t characters) {
    const bool firstLine = m_firstLine;
    // The flag is cleared at once, so the mark is stripped and the sample is decided on the first
    // call only.
    m_firstLine = false;
    if (firstLine && raw.starts_with(kByteOrderMark) &&
        (m_requested == CodePage::Automatic || m_requested == CodePage::Utf8)) {
        raw.remove_prefix(kByteOrderMark.size());
        m_byteOrderMark = true;
    }
    if (m_requested != CodePage::Automatic)
        return convertIn(m_file, raw, characters);

    if (firstLine && (m_sampled || m_byteOrderMark))
        decide(m_sample);
    // A line with no high byte is returned as a view without recognition, so an all-ASCII file
    // leaves m_file at Automatic.
    if (!hasHighBytes(raw))
        return raw.substr(0, characters);
    if (m_file == CodePage::Automatic) {
        // No sample (a FIFO), or one without a high byte: this line and
        // what follows it in the reader's buffer decide.
        CodePageEvidence evidence;
        evidence.add(raw);
        evidence.add(ahead);
        decide(evidence);
    }
    CodePageEvidence line;
    line.add(raw);
    // The file's code page is this line's default, and a line judged otherwise is counted under
    // its own code page and converted in it.
    const CodePage codePage = line.lineCodePage(m_file);
    if (codePage != m_file)
        ++m_otherLines[static_cast<std::size_t>(codePage)];
    return convertIn(codePage, raw, characters);
}

std::string_view LineTextConverter::convertIn(CodePage codePage, std::string_view raw,
                                              std::size_t characters) {
    switch (codePage) {
    case CodePage::Automatic:
    case CodePage::Windows1252:
        return raw.substr(0, characters);
    case CodePage::Dos850:
        return fromTable(raw, codepages::kDos850, characters);
    case CodePage::Dos437:
        return fromTable(raw, codepages::kDos437, characters);
    case CodePage::Iso885915:
        return fromTable(raw, codepages::kIso885915, characters);
    case CodePage::Utf8:
        return fromUtf8(raw, characters);
    }
    return raw.substr(0, characters);
}

std::string_view LineTextConverter::fromTable(std::string_view raw,
                                              const codepages::ByteTable& table,
                                              std::size_t characters) {
    // In these code pages a byte is one character, so cutting before mapping cuts by characters.
    raw = raw.substr(0, characters);
    m_out.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        m_out[i] = static_cast<char>(table.toWindows1252[byte]);
        m_replaced += table.missing[byte];
    }
    return m_out;
}

std::string_view LineTextConverter::fromUtf8(std::string_view raw, std::size_t characters) {
    m_out.clear();
    // Only a line of exactly the full width, not cut shorter and holding a high byte, was padded
    // by bytes.
    if (raw.size() != kTrelmLineWidth || characters < kTrelmLineWidth || !hasHighBytes(raw)) {
        appendFromUtf8(raw, characters);
        return m_out;
    }
    // Padded to 128 bytes: each field from its own bytes.
    std::size_t start = 0;
    for (const int code : FieldWidths) {
        const std::size_t width = fieldWidth(code);
        appendFromUtf8(raw.substr(start, width), width);
        start += width;
        // A field yields at most one character per byte, so blanks restore its width: 10 bytes
        // holding C3 A9 and eight ASCII bytes give nine characters and one blank.
        m_out.resize(start, ' ');
    }
    return m_out;
}

void LineTextConverter::appendFromUtf8(std::string_view raw, std::size_t characters) {
    // The limit counts from what m_out already holds, because fromUtf8 appends one field after
    // another.
    const std::size_t limit = m_out.size() + characters;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t size = raw.size();
    std::size_t i = 0;
    while (i < size && m_out.size() < limit) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            m_out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = 0;
        char32_t codePoint = 0;
        char32_t minimum = 0;
        // Leads C0, C1 and F5 upward fall outside these ranges, so length stays 0 and the byte is
        // invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= size;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, values past 0x10FFFF and surrogates are rejected; for example, C3 A9
        // gives 0xE9, which is at least 0x80, so it is kept.
        if (valid && (codePoint < minimum || codePoint > 0x10FFFF ||
                      (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // One byte that starts no valid sequence stands for one
            // unknown character.
            m_out.push_back('?');
            ++m_replaced;
            ++i;
            continue;
        }
        // A valid character that Windows-1252 lacks still becomes one '?' and is counted.
        const std::optional<unsigned char> byte = codepages::windows1252Byte(codePoint);
        m_out.push_back(static_cast<char>(byte.value_or('?')));
        m_replaced += !byte;
        i += static_cast<std::size_t>(length);
    }
}
