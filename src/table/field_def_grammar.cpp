/*
 * Parses a field definition line into column items and builds the matching line of column names.
 * parseCsvFieldDef splits the definition at the separator, with quotes and backslashes ignored,
 * and hands each piece to parseCsvFieldDefItem. That function reads a name, a ':' or ';' mark and
 * a type character looked up in kTypeCharacters; a string type also takes its size from the rest
 * of the item. Malformed items throw ECsvDataSetError with the file name in its text.
 */
#include "table/field_def_grammar.h"

#include "base/ascii_text.h"
#include "table/csv_error.h"
#include "table/csv_line.h"

#include <charconv>

namespace {

// The size of a string column: the text after '$' (first 80 characters) as an
// integer; anything else, and a size below 1, gives 80.
int stringSize(std::string_view text) {
    text = text.substr(0, std::min<std::size_t>(text.size(), kDefaultStringSize));
    // from_chars accepts no leading '+', so one is dropped here; "+12" gives 12.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int size = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), size);
    // The number must use the whole text: "12x" stops early and "-5" is below 1, so both give the
    // default.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        size < 1)
        return kDefaultStringSize;
    return size;
}

struct TypeCharacter {
    char character;
    TFieldType type;
    CsvColumnKind kind;
};

constexpr TypeCharacter kTypeCharacters[] = {
    {'$', TFieldType::ftString, CsvColumnKind::Text},
    {'%', TFieldType::ftInteger, CsvColumnKind::Number},
    {'&', TFieldType::ftFloat, CsvColumnKind::Number},
    {'!', TFieldType::ftBoolean, CsvColumnKind::Number},
    {'@', TFieldType::ftDateTime, CsvColumnKind::DateTimeText},
    {'/', TFieldType::ftDate, CsvColumnKind::DateText},
    {'*', TFieldType::ftTime, CsvColumnKind::TimeText},
    {'#', TFieldType::ftDateTime, CsvColumnKind::UnixTime},
    {'-', TFieldType::ftDateTime, CsvColumnKind::ZonedUnixTime},
};

[[noreturn]] void fail(std::string_view fileName, std::string_view text) {
    throw ECsvDataSetError(csvErrorText(fileName, text));
}

} // namespace

CsvFieldDefItem parseCsvFieldDefItem(std::string_view item, std::string_view fileName) {
    item = trimBlanks(item);
    CsvFieldDefItem result;
    std::size_t mark = item.find(':');
    // A ';' counts as the mark only when the item has no ':' at all.
    if (mark == std::string_view::npos)
        mark = item.find(';');
    if (mark == std::string_view::npos) {
        if (item.empty())
            fail(fileName, csvmsg::kFieldDefParse);
        result.name = std::string(item);
        return result;
    }
    // A mark at position 0 would leave an empty name.
    if (mark == 0)
        fail(fileName, csvmsg::kFieldDefParse);
    result.name = std::string(item.substr(0, mark));
    if (mark + 1 >= item.size())
        fail(fileName, csvmsg::kInvalidFieldTypeChar);

    const char typeChar = item[mark + 1];
    for (const TypeCharacter& entry : kTypeCharacters) {
        if (entry.character == typeChar) {
            result.type = entry.type;
            result.kind = entry.kind;
            result.size =
                entry.type == TFieldType::ftString ? stringSize(item.substr(mark + 2)) : 0;
            return result;
        }
    }
    // An unknown character from 'A' upward, including bytes above 127, is accepted. A lower one
    // such as '1' or '(' is an error that names it.
    if (static_cast<unsigned char>(typeChar) >= 65)
        return result; // a string column of the default size
    fail(fileName, std::string(csvmsg::kInvalidFieldTypeChar) + typeChar);
}

std::vector<CsvFieldDefItem> parseCsvFieldDef(std::string_view definition, char separator,
                                              std::string_view fileName) {
    if (definition.empty())
        fail(fileName, csvmsg::kFieldDefMismatch);
    CellStarts starts;
    const int count = splitLine(definition, separator, false, false, starts);
    std::vector<CsvFieldDefItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const std::size_t begin = starts[k];
        // Each item ends just before the separator that begins the next one: for "a:$10,b:%" the
        // starts are 0 and 6, giving "a:$10" and "b:%".
        const std::size_t end = k + 1 < count ? starts[k + 1] - 1u : definition.size();
        items.push_back(parseCsvFieldDefItem(definition.substr(begin, end - begin), fileName));
    }
    return items;
}

std::string columnNamesLine(const std::vector<CsvFieldDefItem>& items, char separator) {
    std::string line;
    // Names are joined as they stand, with no quoting; an empty item list gives an empty line.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            line.push_back(separator);
        line.append(items[i].name);
    }
    return line;
}
