#include "import/code_page_detection.h"

#include "base/windows1252.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// What a character is, for how it fits between its neighbours.
enum class Kind : unsigned char {
    Neutral,      // fits anywhere as well as nowhere (spacing accents, NBSP, ...)
    CommonLetter, // the accented letters of German and French lists
    OtherLetter,  // any other letter
    Unit,         // signs that stand beside numbers: ° ² ½ µ € £ § ...
    OpenQuote,    // before a word: „ ‚ « ¿ ¡
    CloseQuote,   // behind a word: ” ’ » … ™ ® ©
    EitherQuote,  // “ ‘: German closing, English opening
    Dash,         // – — • ·: between blanks or digits
    Ellipsis,     // …: behind a word or a blank
    Undefined,    // no character at all (C1 controls)
    Implausible,  // box drawing and Greek: no price list holds them
};

// The characters of each kind; other letters, box drawing and Greek are
// found by their ranges below.
constexpr char32_t kCommonLetters[] = {U'ä', U'ö', U'ü', U'Ä', U'Ö', U'Ü', U'ß', U'é', U'è',
                                       U'ê', U'ë', U'à', U'â', U'ç', U'î', U'ï', U'ô', U'û',
                                       U'ù', U'É', U'È', U'À', U'Ç', U'Ê', U'œ', U'Œ'};
constexpr char32_t kUnits[] = {U'°', U'²', U'³', U'¹', U'¼', U'½', U'¾', U'µ', U'€', U'£', U'¥',
                               U'¢', U'¤', U'§', U'±', U'×', U'÷', U'₧', U'‰', U'ª', U'º',
                               U'Ø', // the diameter sign of DOS lists
                               U'≤', U'≥', U'≈', U'ⁿ'};
constexpr char32_t kOpenQuotes[] = {U'„', U'‚', U'«', U'¿', U'¡', U'‹'};
constexpr char32_t kCloseQuotes[] = {U'”', U'’', U'»', U'™', U'®', U'©', U'›'};
constexpr char32_t kEitherQuotes[] = {U'“', U'‘'};
constexpr char32_t kDashes[] = {U'–', U'—', U'•', U'·'};

template <std::size_t N> bool among(const char32_t (&set)[N], char32_t c) {
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

Kind kindOf(char32_t c) {
    if (among(kCommonLetters, c))
        return Kind::CommonLetter;
    if (among(kUnits, c))
        return Kind::Unit;
    if (among(kOpenQuotes, c))
        return Kind::OpenQuote;
    if (among(kCloseQuotes, c))
        return Kind::CloseQuote;
    if (among(kEitherQuotes, c))
        return Kind::EitherQuote;
    if (among(kDashes, c))
        return Kind::Dash;
    if (c == U'…')
        return Kind::Ellipsis;
    if (c < 0xA0)
        return Kind::Undefined;
    if ((c >= 0xC0 && c <= 0xFF) || (c >= 0x100 && c <= 0x17F) || c == 0x192)
        return Kind::OtherLetter;
    if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x2500 && c <= 0x25FF))
        return Kind::Implausible;
    return Kind::Neutral;
}

// What stands beside a byte. A high byte counts as a letter.
enum class Side : unsigned char { Letter, Digit, Blank, Sign };

Side sideOf(int byte) {
    if (byte < 0 || byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
        return Side::Blank; // also the start and the end of a piece
    if (byte >= 0x80 || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return Side::Letter;
    if (byte >= '0' && byte <= '9')
        return Side::Digit;
    return Side::Sign;
}

// How well the character of `kind` (code point `c`) fits between `before`
// and `after` (bytes, -1 beyond the piece): the table in the header.
bool isCapital(char32_t c) {
    return (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x152 || c == 0x160 || c == 0x178 ||
           c == 0x17D;
}

bool isSmallAscii(int byte) {
    return byte >= 'a' && byte <= 'z';
}

int fitOf(Kind kind, char32_t c, int before, int after) {
    const Side left = sideOf(before);
    const Side right = sideOf(after);
    const bool letterLeft = left == Side::Letter;
    const bool letterRight = right == Side::Letter;
    const int letters = int(letterLeft) + int(letterRight);
    const bool wordLeft = letterLeft || left == Side::Digit;
    const bool wordRight = letterRight || right == Side::Digit;
    if ((kind == Kind::CommonLetter || kind == Kind::OtherLetter) && isCapital(c) &&
        isSmallAscii(before) && isSmallAscii(after))
        return -1; // a capital inside a small word: "cr\u0160me"
    switch (kind) {
    case Kind::CommonLetter:
        if (letters == 0)
            return c == 0xE0 && left == Side::Blank && right == Side::Blank ? 1 : -1; // French "à"
        return letters;
    case Kind::OtherLetter:
        return letters == 2 ? 1 : letters == 1 ? 0 : -1;
    case Kind::Unit:
        if (left == Side::Digit || right == Side::Digit || letters == 0)
            return 2;
        if (letters == 2)
            return -1;
        if ((c == 0xB2 || c == 0xB3) && (before == 'm' || before == 'M'))
            return 1; // mm², m³
        if (c == 0xB5 && after == 'm')
            return 1; // µm
        if (c == 0xB0 && after == 'C')
            return 1; // °C
        return 0;
    case Kind::OpenQuote:
        if (!wordLeft && wordRight)
            return 2;
        return letters == 2 || (wordLeft && !wordRight) ? -1 : 0;
    case Kind::CloseQuote:
        if (wordLeft && !wordRight)
            return 2;
        if (letters == 2)
            return c == 0x2019 ? 1 : -1; // the apostrophe of "it’s"
        return !wordLeft && wordRight ? -1 : 0;
    case Kind::EitherQuote:
        if (wordLeft != wordRight)
            return 2;
        return letters == 2 ? -1 : 0;
    case Kind::Dash:
        return letters == 0 ? 2 : 0;
    case Kind::Ellipsis:
        return !wordRight ? 2 : letters == 2 ? -1 : 0;
    case Kind::Undefined:
        return -3;
    case Kind::Implausible:
        return -2;
    case Kind::Neutral:
        break;
    }
    return 0;
}

// The kind of every high byte in each 8-bit code page.
struct HighKinds {
    std::array<Kind, 128> kinds;
    const std::array<char16_t, 128>* codePoints;
};

std::array<char16_t, 128> windowsHigh() {
    std::array<char16_t, 128> high{};
    for (int byte = 0x80; byte < 0x100; ++byte)
        high[byte - 0x80] = windows1252::kCodePoints[byte];
    return high;
}

const std::array<char16_t, 128> kWindowsHigh = windowsHigh();

HighKinds kindsOf(const std::array<char16_t, 128>& high) {
    HighKinds kinds{{}, &high};
    for (std::size_t i = 0; i < 128; ++i)
        kinds.kinds[i] = kindOf(high[i]);
    return kinds;
}

const HighKinds kWindowsKinds = kindsOf(kWindowsHigh);
const HighKinds kDos850Kinds = kindsOf(codepages::kDos850High);
const HighKinds kDos437Kinds = kindsOf(codepages::kDos437High);

int fitIn(const HighKinds& page, unsigned char byte, int before, int after) {
    const std::size_t index = byte - 0x80u;
    return fitOf(page.kinds[index], (*page.codePoints)[index], before, after);
}

// The length of the valid UTF-8 sequence at `text`, 0 when it is invalid,
// -1 when the text ends inside an otherwise valid sequence.
int utf8SequenceLength(const unsigned char* text, std::size_t available, char32_t& codePoint) {
    const unsigned char lead = text[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    codePoint = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= available)
            return -1;
        const unsigned char next = text[i];
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace

bool hasHighBytes(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t any = 0;
    while (left >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
        p += 8;
        left -= 8;
    }
    while (left > 0) {
        any |= static_cast<unsigned char>(*p++);
        --left;
    }
    return (any & 0x8080808080808080ULL) != 0;
}

void CodePageEvidence::add(std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t size = piece.size();
    const auto at = [&](std::size_t i, std::ptrdiff_t step) -> int {
        const auto j = static_cast<std::ptrdiff_t>(i) + step;
        return j < 0 || static_cast<std::size_t>(j) >= size ? -1 : bytes[j];
    };
    std::size_t i = 0;
    // Bytes up to here belong to a valid UTF-8 sequence.
    std::size_t utf8Until = 0;
    while (i < size) {
        // Skip ASCII eight bytes at a time.
        if (i + 8 <= size && !hasHighBytes(piece.substr(i, 8))) {
            i += 8;
            continue;
        }
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            ++i;
            continue;
        }
        ++m_highBytes;
        if (i >= utf8Until) {
            char32_t codePoint = 0;
            const int length = utf8SequenceLength(bytes + i, size - i, codePoint);
            if (length > 0) {
                utf8Until = i + static_cast<std::size_t>(length);
                // Two bytes that a Windows-1252 list may hold ("Ü“") pass
                // for UTF-8 only as a Latin letter or sign; three or four
                // valid bytes in a row are no 8-bit text.
                m_utf8Valid += length > 2 || (codePoint >= 0xA0 && codePoint <= 0x24F) ||
                               codepages::windows1252Byte(codePoint).has_value();
            } else if (length == 0) {
                ++m_utf8Invalid;
            } else {
                utf8Until = size; // cut off by the end of the piece
            }
        }
        const int before = at(i, -1);
        const int after = at(i, 1);
        m_windows += fitIn(kWindowsKinds, byte, before, after);
        m_dos850 += fitIn(kDos850Kinds, byte, before, after);
        m_dos437 += fitIn(kDos437Kinds, byte, before, after);
        ++i;
    }
}

bool CodePageEvidence::utf8Wins() const {
    return m_utf8Valid > 0 && m_utf8Invalid * 8 <= m_utf8Valid;
}

CodePageVerdict CodePageEvidence::eightBitVerdict() const {
    // 850, the DOS code page of Western Europe, unless 437 reads clearly better.
    const bool is437 = m_dos437 - m_dos850 >= kMargin;
    const std::int64_t dos = is437 ? m_dos437 : m_dos850;
    const std::int64_t lead = dos - m_windows;
    const std::int64_t winner = lead >= kMargin ? dos : m_windows;
    const std::int64_t gap = lead >= 0 ? lead : -lead;
    const std::int64_t scale = winner >= 0 ? winner : -winner;
    const bool clearCut = gap >= kMargin && gap * 8 >= scale;
    if (lead >= kMargin)
        return {is437 ? CodePage::Dos437 : CodePage::Dos850, clearCut};
    // Windows-1252 also when no reading fits: the bytes are then at least
    // taken as they are. Clear-cut when DOS does not fit at all either.
    return {CodePage::Windows1252, clearCut || dos <= 0};
}

CodePageVerdict CodePageEvidence::verdict() const {
    if (m_highBytes == 0)
        return {CodePage::Automatic, true};
    if (utf8Wins())
        return {CodePage::Utf8, m_utf8Invalid == 0};
    return eightBitVerdict();
}

CodePage CodePageEvidence::lineCodePage(CodePage fileCodePage) const {
    if (m_highBytes == 0)
        return fileCodePage;
    if (fileCodePage == CodePage::Utf8)
        return m_utf8Invalid == 0 ? fileCodePage : eightBitVerdict().codePage;
    if (m_utf8Valid > 0 && m_utf8Invalid == 0)
        return CodePage::Utf8;
    const std::int64_t dos = std::max(m_dos850, m_dos437);
    switch (fileCodePage) {
    case CodePage::Windows1252:
        return dos - m_windows >= kMargin ? eightBitVerdict().codePage : fileCodePage;
    case CodePage::Dos850:
    case CodePage::Dos437:
        return m_windows - dos >= kMargin ? CodePage::Windows1252 : fileCodePage;
    default:
        return fileCodePage;
    }
}

CodePageVerdict detectCodePage(std::string_view sample) {
    CodePageEvidence evidence;
    evidence.add(sample);
    return evidence.verdict();
}
