/*
 * Implements the field classes that read and write one column of a dataset's current record. Every
 * read goes through readNative, which asks the dataset's getFieldData for a FieldValue variant.
 * Every write goes through writeNative, which checks the dataset state and the read-only flag
 * before setFieldData. The typed accessors of each subclass are conversions layered over these
 * two. The TField base answers asString generically and raises an access error for every other
 * typed accessor, so a subclass overrides only the conversions it supports; text conversions use
 * formatSettings(), and bad text raises EConvertError.
 */
#include "db/field.h"

#include "base/ascii_text.h"
#include "db/data_set.h"
#include "db/date_time.h"
#include "db/db_error.h"
#include "db/float_format.h"

#include <cmath>
#include <limits>

namespace {

// Builds messages such as "'abc' is not a valid integer value".
[[noreturn]] void raiseConvert(const std::string& text, const char* what) {
    throw EConvertError("'" + text + "' is not a valid " + what);
}

// Native values are normally of the field's own alternative; these accept
// any alternative so that an engine that answers in another form still reads.
int32_t nativeToInteger(const FieldValue& v) {
    if (auto p = std::get_if<int32_t>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return static_cast<int32_t>(*p);
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1 : 0;
    // Only the string alternative is left. Text that parseInteger rejects reads as 0 rather than
    // raising.
    return parseInteger(std::get<std::string>(v)).value_or(0);
}

double nativeToFloat(const FieldValue& v) {
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<int32_t>(&v))
        return *p;
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1.0 : 0.0;
    // Strings are parsed with '.' as the decimal separator, whatever the format settings say.
    return parseFloat(std::get<std::string>(v), '.').value_or(0.0);
}

bool nativeToBoolean(const FieldValue& v) {
    if (auto p = std::get_if<bool>(&v))
        return *p;
    if (auto p = std::get_if<int32_t>(&v))
        return *p != 0;
    if (auto p = std::get_if<double>(&v))
        return *p != 0.0;
    // Any non-empty string counts as true.
    return !std::get<std::string>(v).empty();
}

std::string nativeToString(const FieldValue& v) {
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    if (auto p = std::get_if<int32_t>(&v))
        return std::to_string(*p);
    if (auto p = std::get_if<double>(&v))
        return formatFloatGeneral(*p, formatSettings().decimalSeparator);
    // Only bool is left here, written as "True" or "False", as in TBooleanField.
    return std::get<bool>(v) ? "True" : "False";
}

// Rounds half to even, as the framework's integer conversion of floats does;
// values outside the 32-bit range raise the integer conversion error.
int32_t roundToInteger(double value) {
    // Under the default round-to-nearest mode, 2.5 gives 2 and 3.5 gives 4. NaN fails both
    // comparisons below and so also raises.
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        raiseConvert(formatFloatGeneral(value, formatSettings().decimalSeparator), "integer value");
    return static_cast<int32_t>(r);
}

} // namespace

// --- TField -------------------------------------------------------------------

TField::TField(TFieldType dataType)
    : m_dataType(dataType) {}

std::string TField::displayName() const {
    // Messages use the label when one is set, and the field name otherwise.
    return m_displayLabel.empty() ? m_fieldName : m_displayLabel;
}

bool TField::isCalculated() const {
    // Lookup and internally calculated fields count as calculated, which lets writeNative accept
    // them in dsCalcFields state.
    return m_fieldKind == TFieldKind::fkCalculated || m_fieldKind == TFieldKind::fkLookup ||
           m_fieldKind == TFieldKind::fkInternalCalc;
}

int TField::dataSize() const {
    switch (m_dataType) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        // String types take one more than their declared size.
        return m_size + 1;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
        return 2;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        return 4;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
        return 8;
    default:
        return 0;
    }
}

int TField::index() const {
    if (!m_dataSet)
        return -1;
    // Finds the position by comparing addresses with each field of the dataset; a field not among
    // them gives -1.
    for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
        if (&m_dataSet->field(i) == this)
            return i;
    }
    return -1;
}

int TField::displayWidth() const {
    // A negative stored width means none was set, so the width follows from the type.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_dataType) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return m_size;
    case TFieldType::ftSmallint:
        return 6;
    case TFieldType::ftWord:
        return 5;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return 11;
    case TFieldType::ftLargeint:
        return 15;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return 15;
    case TFieldType::ftBoolean:
        return 5; // "False"
    case TFieldType::ftDate:
        return 10; // "yyyy-mm-dd"
    case TFieldType::ftTime:
        return 8; // "hh:nn:ss"
    case TFieldType::ftDateTime:
        return 19; // "yyyy-mm-dd hh:nn:ss"
    default:
        return 10;
    }
}

std::optional<FieldValue> TField::readNative() const {
    // No dataset, a closed dataset, no current record buffer and a null value all read as
    // std::nullopt.
    if (!m_dataSet || !m_dataSet->active() || !m_dataSet->activeBuffer())
        return std::nullopt;
    FieldValue value;
    if (!m_dataSet->getFieldData(*this, &value))
        return std::nullopt;
    return value;
}

bool TField::isNull() const {
    if (!m_dataSet || !m_dataSet->active() || !m_dataSet->activeBuffer())
        return true;
    // Passing nullptr asks the dataset only whether the field holds a value, without copying it.
    return !m_dataSet->getFieldData(*this, nullptr);
}

void TField::writeNative(const FieldValue* value) {
    if (!m_dataSet)
        throw EDatabaseError("Field '" + displayName() + "' has no dataset");
    // The state is checked before the read-only flag, so a read-only field in browse state reports
    // the browse error.
    switch (m_dataSet->state()) {
    case TDataSetState::dsInactive:
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
    case TDataSetState::dsBrowse:
        throw EDatabaseError("Dataset not in edit or insert mode");
    // m_readOnly is not consulted in this state.
    case TDataSetState::dsCalcFields:
        // While calculated fields are computed only they may be written.
        if (!isCalculated())
            throw EDatabaseError("Field '" + displayName() + "' cannot be modified");
        break;
    default:
        if (m_readOnly)
            throw EDatabaseError("Field '" + displayName() + "' cannot be modified");
        break;
    }
    // A null pointer clears the field, which clear() relies on.
    m_dataSet->setFieldData(*this, value);
}

void TField::raiseAccessError(const char* typeName) const {
    throw EDatabaseError("Cannot access field '" + displayName() + "' as type " + typeName);
}

void TField::clear() {
    writeNative(nullptr);
}

std::optional<FieldValue> TField::value() const {
    return readNative();
}

void TField::setValue(const std::optional<FieldValue>& value) {
    // An empty optional clears the field, so setValue(value()) copies a null as a null.
    if (!value) {
        clear();
        return;
    }
    // Through the typed setters, so that each class converts (or refuses) the
    // value as it does for its own setters.
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // For example, an int32_t given to a TStringField goes to setAsInteger, which stores
            // its decimal text.
            if constexpr (std::is_same_v<T, std::string>)
                setAsString(v);
            else if constexpr (std::is_same_v<T, int32_t>)
                setAsInteger(v);
            else if constexpr (std::is_same_v<T, double>)
                setAsFloat(v);
            else
                setAsBoolean(v);
        },
        *value);
}

std::string TField::asString() const {
    const auto v = readNative();
    // Generic text form: integers in decimal, doubles with the settings' decimal separator,
    // booleans as True or False; null gives the empty string.
    return v ? nativeToString(*v) : std::string();
}

void TField::setAsString(const std::string&) {
    // The base class supports only asString; every other typed accessor raises until a subclass
    // overrides it.
    raiseAccessError("String");
}
int32_t TField::asInteger() const {
    raiseAccessError("Integer");
}
void TField::setAsInteger(int32_t) {
    raiseAccessError("Integer");
}
double TField::asFloat() const {
    raiseAccessError("Float");
}
void TField::setAsFloat(double) {
    raiseAccessError("Float");
}
bool TField::asBoolean() const {
    raiseAccessError("Boolean");
}
void TField::setAsBoolean(bool) {
    raiseAccessError("Boolean");
}
TDateTime TField::asDateTime() const {
    raiseAccessError("DateTime");
}
void TField::setAsDateTime(TDateTime) {
    raiseAccessError("DateTime");
}
std::string TField::displayText() const {
    // By default the displayed text is the asString text; TFloatField overrides it for currency.
    return asString();
}

// --- TStringField ---------------------------------------------------------------

TStringField::TStringField(int size)
    : TField(TFieldType::ftString) {
    setSize(size);
}

std::string TStringField::asString() const {
    auto v = readNative();
    if (!v)
        return std::string();
    if (auto text = std::get_if<std::string>(&*v))
        return std::move(*text);
    return nativeToString(*v);
}

void TStringField::setAsString(const std::string& text) {
    // Reuses the m_scratch member across writes, switching it to the string alternative only when
    // it holds another type; writeNative receives its address.
    if (!std::holds_alternative<std::string>(m_scratch))
        m_scratch.emplace<std::string>();
    std::get<std::string>(m_scratch).assign(text);
    writeNative(&m_scratch);
}

int32_t TStringField::asInteger() const {
    const std::string text = asString();
    // Empty text reads as 0, while any other text that does not parse raises EConvertError.
    if (text.empty())
        return 0;
    const auto value = parseInteger(text);
    if (!value)
        raiseConvert(text, "integer value");
    return *value;
}

void TStringField::setAsInteger(int32_t value) {
    setAsString(std::to_string(value));
}

double TStringField::asFloat() const {
    const std::string text = asString();
    if (text.empty())
        return 0.0;
    const auto value = parseFloat(text, formatSettings().decimalSeparator);
    if (!value)
        raiseConvert(text, "floating point value");
    return *value;
}

void TStringField::setAsFloat(double value) {
    setAsString(formatFloatGeneral(value, formatSettings().decimalSeparator));
}

bool TStringField::asBoolean() const {
    const std::string text = asString();
    // Only the first character decides: "yes" and "True" are true, while "no", "0" and empty text
    // are false.
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::setAsBoolean(bool value) {
    // Writes "T" or "F", which asBoolean reads back as the same value.
    setAsString(value ? "T" : "F");
}

// --- TIntegerField ----------------------------------------------------------------

TIntegerField::TIntegerField()
    : TField(TFieldType::ftInteger) {
    setAlignment(TAlignment::taRightJustify);
}

std::string TIntegerField::asString() const {
    const auto v = readNative();
    return v ? std::to_string(nativeToInteger(*v)) : std::string();
}

void TIntegerField::setAsString(const std::string& text) {
    // Empty text stores null rather than 0.
    if (text.empty()) {
        clear();
        return;
    }
    const auto value = parseInteger(text);
    if (!value)
        raiseConvert(text, "integer value");
    setAsInteger(*value);
}

int32_t TIntegerField::asInteger() const {
    const auto v = readNative();
    return v ? nativeToInteger(*v) : 0;
}

void TIntegerField::setAsInteger(int32_t value) {
    const FieldValue native(value);
    writeNative(&native);
}

double TIntegerField::asFloat() const {
    return asInteger();
}

void TIntegerField::setAsFloat(double value) {
    // Rounds half to even, so 2.5 stores 2; values beyond the 32-bit range raise EConvertError.
    setAsInteger(roundToInteger(value));
}

// --- TFloatField -------------------------------------------------------------------

TFloatField::TFloatField()
    : TField(TFieldType::ftFloat) {
    setAlignment(TAlignment::taRightJustify);
}

std::string TFloatField::asString() const {
    const auto v = readNative();
    return v ? formatFloatGeneral(nativeToFloat(*v), formatSettings().decimalSeparator)
             : std::string();
}

void TFloatField::setAsString(const std::string& text) {
    if (text.empty()) {
        clear();
        return;
    }
    const auto value = parseFloat(text, formatSettings().decimalSeparator);
    if (!value)
        raiseConvert(text, "floating point value");
    setAsFloat(*value);
}

int32_t TFloatField::asInteger() const {
    // Rounds the stored float the same way: 1.5 reads as 2, and 2.5 also reads as 2.
    return roundToInteger(asFloat());
}

void TFloatField::setAsInteger(int32_t value) {
    setAsFloat(value);
}

double TFloatField::asFloat() const {
    const auto v = readNative();
    return v ? nativeToFloat(*v) : 0.0;
}

void TFloatField::setAsFloat(double value) {
    const FieldValue native(value);
    writeNative(&native);
}

std::string TFloatField::displayText() const {
    const auto v = readNative();
    if (!v)
        return std::string();
    const double value = nativeToFloat(*v);
    // Only the display text uses the currency format; asString keeps the general float format.
    if (m_currency)
        return formatCurrency(value, formatSettings());
    return formatFloatGeneral(value, formatSettings().decimalSeparator);
}

// --- TBooleanField -----------------------------------------------------------------

TBooleanField::TBooleanField()
    : TField(TFieldType::ftBoolean) {}

std::string TBooleanField::asString() const {
    const auto v = readNative();
    if (!v)
        return std::string();
    return nativeToBoolean(*v) ? "True" : "False";
}

void TBooleanField::setAsString(const std::string& text) {
    if (text.empty()) {
        clear();
        return;
    }
    // A leading part of "False" or "True" in any letter case: "f", "TR", "true".
    const std::string_view falseText = "False", trueText = "True";
    // "fa" equals the two-letter prefix "Fa" and sets false, and "tru" equals "Tru" and sets true.
    // The two words differ in their first letter, so no non-empty text matches both.
    if (equalsIgnoreCase(text, falseText.substr(0, text.size())))
        setAsBoolean(false);
    else if (equalsIgnoreCase(text, trueText.substr(0, text.size())))
        setAsBoolean(true);
    else
        raiseConvert(text, "boolean value");
}

bool TBooleanField::asBoolean() const {
    const auto v = readNative();
    // Null reads as false.
    return v && nativeToBoolean(*v);
}

void TBooleanField::setAsBoolean(bool value) {
    const FieldValue native(value);
    writeNative(&native);
}

int32_t TBooleanField::asInteger() const {
    // Null reads as 0.
    return asBoolean() ? 1 : 0;
}

// --- TDateTimeField, TDateField, TTimeField ----------------------------------------

TDateTimeField::TDateTimeField()
    : TField(TFieldType::ftDateTime) {}
// Lets TDateField and TTimeField share this class with their own data type, which then picks the
// format and parse rules below.
TDateTimeField::TDateTimeField(TFieldType dataType)
    : TField(dataType) {}
TDateField::TDateField()
    : TDateTimeField(TFieldType::ftDate) {}
TTimeField::TTimeField()
    : TDateTimeField(TFieldType::ftTime) {}

std::string TDateTimeField::asString() const {
    const auto v = readNative();
    if (!v)
        return std::string();
    // The stored value is read as a float, whichever alternative the engine answers with.
    const TDateTime value = nativeToFloat(*v);
    // A date field shows only yyyy-mm-dd and a time field only hh:nn:ss; any other type shows
    // both.
    switch (dataType()) {
    case TFieldType::ftDate:
        return formatDate(value);
    case TFieldType::ftTime:
        return formatTime(value);
    default:
        return formatDateTime(value);
    }
}

void TDateTimeField::setAsString(const std::string& text) {
    if (text.empty()) {
        clear();
        return;
    }
    std::optional<TDateTime> value;
    switch (dataType()) {
    case TFieldType::ftDate:
        // For example, a date field refuses "2023-06-15 08:30" because text follows the day.
        value = parseDateText(text);
        if (!value)
            raiseConvert(text, "date");
        break;
    case TFieldType::ftTime:
        value = parseTimeText(text);
        if (!value)
            raiseConvert(text, "time");
        break;
    default:
        value = parseDateTimeText(text);
        if (!value)
            raiseConvert(text, "date and time");
        break;
    }
    // Every branch raises when parsing fails, so value is set by the time this line runs.
    setAsDateTime(*value);
}

TDateTime TDateTimeField::asDateTime() const {
    const auto v = readNative();
    // Null reads as 0.0, which is 1899-12-30 00:00.
    return v ? nativeToFloat(*v) : 0.0;
}

void TDateTimeField::setAsDateTime(TDateTime value) {
    // A date field keeps only the day, a time field only the time of day.
    if (dataType() == TFieldType::ftDate)
        value = std::trunc(value);
    else if (dataType() == TFieldType::ftTime)
        value = std::fabs(value - std::trunc(value));
    // -1.25 stores -1 in a date field and fabs(-1.25 - -1) = 0.25 (06:00) in a time field; a
    // date-time field keeps -1.25.
    const FieldValue native(value);
    writeNative(&native);
}

double TDateTimeField::asFloat() const {
    // Float access goes through the date-time accessors, so date and time fields truncate floats
    // in the same way.
    return asDateTime();
}

void TDateTimeField::setAsFloat(double value) {
    setAsDateTime(value);
}
