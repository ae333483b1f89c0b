/*
 * Tests the typed field classes against a fake dataset. It covers conversions between text,
 * numbers, booleans and dates with their error messages, null reads, locale-dependent float and
 * currency text, and the rules that a write needs an edit or insert state, a writable field and a
 * dataset. It also checks each type's default display width, alignment and data size. The fixture
 * registers one persistent field per column, opens the dataset and appends a record, so each test
 * starts from a writable, all-null record. Format settings are set through a free function rather
 * than per dataset, so the fixture resets them before and after each test.
 */
#include "db/float_format.h"
#include "fake_data_set.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// There is one column per field type. The string column's size 7 matches the TStringField the
// fixture creates, which the StringCutToSize case relies on ("ABCDEFGH" cut to "ABCDEFG").
std::vector<FakeColumn> allTypes() {
    return {{"S", TFieldType::ftString, 7}, {"I", TFieldType::ftInteger},
            {"F", TFieldType::ftFloat},     {"B", TFieldType::ftBoolean},
            {"D", TFieldType::ftDate},      {"T", TFieldType::ftTime},
            {"DT", TFieldType::ftDateTime}};
}

// A dataset of every field type with persistent fields, open and appending
// a new record, in the point locale.
class FieldTest : public ::testing::Test {
protected:
    // Fields are registered before open(), and append() leaves the dataset in insert state.
    // WritesNeedEditOrInsertState relies on that state before it posts.
    FieldTest()
        : ds(allTypes()) {
        setFormatSettings(FormatSettings{});
        add<TStringField>("S", 7);
        add<TIntegerField>("I");
        add<TFloatField>("F");
        add<TBooleanField>("B");
        add<TDateField>("D");
        add<TTimeField>("T");
        add<TDateTimeField>("DT");
        ds.open();
        ds.append();
    }
    ~FieldTest() override { setFormatSettings(FormatSettings{}); }

    // Builds a field of type F from the constructor arguments (the size, for strings), gives it
    // the column's name so fieldByName finds it, and hands ownership to the dataset.
    template <class F, class... Args> void add(const char* name, Args... args) {
        auto field = std::make_unique<F>(args...);
        field->setFieldName(name);
        ds.addField(std::move(field));
    }

    FakeDataSet ds;
};

// One row of the conversion table: which field to use, what to do to it, and what the field must
// read as afterwards or what it must raise.
struct ConversionCase {
    const char* name;
    const char* field;
    std::function<void(TField&)> action; // a write, or a read that may raise
    const char* asString;                // the field's text afterwards (when no error)
    const char* error;                   // the exception's message, or nullptr
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// Each action starts from the fixture's fresh null record. A row that raises therefore expects
// empty text afterwards, unless its action stored text before the failing read.
const ConversionCase kConversions[] = {
    {"StringCutToSize", "S", [](TField& f) { f.setAsString("ABCDEFGH"); }, "ABCDEFG", nullptr},
    {"StringFromInteger", "S", [](TField& f) { f.setAsInteger(-42); }, "-42", nullptr},
    {"StringFromFloat", "S", [](TField& f) { f.setAsFloat(12.5); }, "12.5", nullptr},
    {"StringFromBoolean", "S", [](TField& f) { f.setAsBoolean(true); }, "T", nullptr},
    {"StringAsIntegerRefusesText", "S",
     [](TField& f) {
         // The write succeeds and keeps the text. Only the later read raises, which is why this
         // row expects "abc" afterwards.
         f.setAsString("abc");
         (void)f.asInteger();
     },
     "abc", "'abc' is not a valid integer value"},
    {"StringAsFloatRefusesText", "S",
     [](TField& f) {
         f.setAsString("1.2.3");
         (void)f.asFloat();
     },
     "1.2.3", "'1.2.3' is not a valid floating point value"},
    {"StringAsDateTimeIsNoAccess", "S", [](TField& f) { (void)f.asDateTime(); }, "",
     "Cannot access field 'S' as type DateTime"},
    {"IntegerFromText", "I", [](TField& f) { f.setAsString("0100"); }, "100", nullptr},
    {"IntegerFromNegativeText", "I", [](TField& f) { f.setAsString("-7"); }, "-7", nullptr},
    {"IntegerEmptyTextIsNull", "I",
     [](TField& f) {
         // A value is stored first to show that empty text turns an existing value into null,
         // rather than just leaving a null field untouched.
         f.setAsInteger(5);
         f.setAsString("");
     },
     "", nullptr},
    {"IntegerRefusesLetters", "I", [](TField& f) { f.setAsString("A1"); }, "",
     "'A1' is not a valid integer value"},
    {"IntegerRefusesOverflow", "I", [](TField& f) { f.setAsString("2147483648"); }, "",
     "'2147483648' is not a valid integer value"},
    {"IntegerFromFloatRoundsHalfToEven", "I", [](TField& f) { f.setAsFloat(2.5); }, "2", nullptr},
    {"IntegerAsBooleanIsNoAccess", "I", [](TField& f) { (void)f.asBoolean(); }, "",
     "Cannot access field 'I' as type Boolean"},
    {"FloatFromText", "F", [](TField& f) { f.setAsString("19.99"); }, "19.99", nullptr},
    {"FloatRefusesText", "F", [](TField& f) { f.setAsString("12x"); }, "",
     "'12x' is not a valid floating point value"},
    {"FloatRefusesCommaInPointLocale", "F", [](TField& f) { f.setAsString("1,5"); }, "",
     "'1,5' is not a valid floating point value"},
    {"FloatEmptyTextIsNull", "F", [](TField& f) { f.setAsString(""); }, "", nullptr},
    {"FloatFromInteger", "F", [](TField& f) { f.setAsInteger(3); }, "3", nullptr},
    {"FloatSmallValueScientific", "F", [](TField& f) { f.setAsFloat(5e-5); }, "5E-5", nullptr},
    {"BooleanFromText", "B", [](TField& f) { f.setAsString("true"); }, "True", nullptr},
    {"BooleanFromLeadingLetter", "B", [](TField& f) { f.setAsString("f"); }, "False", nullptr},
    {"BooleanRefusesText", "B", [](TField& f) { f.setAsString("yes"); }, "",
     "'yes' is not a valid boolean value"},
    {"DateFromText", "D", [](TField& f) { f.setAsString("2024-02-29"); }, "2024-02-29", nullptr},
    {"DateRefusesImpossibleDay", "D", [](TField& f) { f.setAsString("2023-02-30"); }, "",
     "'2023-02-30' is not a valid date"},
    {"DateKeepsOnlyTheDay", "D", [](TField& f) { f.setAsDateTime(45000.75); }, "2023-03-15",
     nullptr},
    {"TimeFromText", "T", [](TField& f) { f.setAsString("23:59:58"); }, "23:59:58", nullptr},
    {"TimeRefusesHour24", "T", [](TField& f) { f.setAsString("24:00"); }, "",
     "'24:00' is not a valid time"},
    {"TimeKeepsOnlyTheTime", "T", [](TField& f) { f.setAsDateTime(45000.75); }, "18:00:00",
     nullptr},
    {"DateTimeFromText", "DT", [](TField& f) { f.setAsString("2024-03-07 08:05:09"); },
     "2024-03-07 08:05:09", nullptr},
    {"DateTimeRefusesText", "DT", [](TField& f) { f.setAsString("tomorrow"); }, "",
     "'tomorrow' is not a valid date and time"},
    {"DateTimeAsIntegerIsNoAccess", "DT", [](TField& f) { (void)f.asInteger(); }, "",
     "Cannot access field 'DT' as type Integer"},
};

// Each conversion row runs on its own FieldTest fixture, so rows cannot see each other's writes.
class FieldConversion : public FieldTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(FieldConversion, ConvertsOrRaisesTheFrameworkMessage) {
    const ConversionCase& c = GetParam();
    TField& field = ds.fieldByName(c.field);
    // Rows with an error must raise. The catch takes any std::exception, so EConvertError and
    // EDatabaseError rows are compared by message text alone.
    if (c.error) {
        try {
            c.action(field);
            FAIL() << "no error raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    } else {
        c.action(field);
    }
    // This is checked in both branches: after a raise, the field must still show what it held
    // before the failing step.
    EXPECT_EQ(field.asString(), c.asString);
}

// Names each instance after its row, so a failure points straight at the case.
INSTANTIATE_TEST_SUITE_P(Cases, FieldConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// The message table checks text only. This test pins the exception classes: unparsable text gives
// an EConvertError, and a read the type does not offer gives an EDatabaseError.
TEST_F(FieldTest, ConversionErrorsHaveTheirClasses) {
    EXPECT_THROW(ds.fieldByName("I").setAsString("x"), EConvertError);
    EXPECT_THROW(ds.fieldByName("F").setAsString("x"), EConvertError);
    EXPECT_THROW(ds.fieldByName("I").asBoolean(), EDatabaseError);
}

// Right after append() every field is null. Its text reads empty and value() holds nothing, while
// the typed getters below return 0, 0.0 and false instead of raising.
TEST_F(FieldTest, NullReadsAsEmptyZeroAndFalse) {
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const TField& f = ds.field(i);
        EXPECT_TRUE(f.isNull()) << f.fieldName();
        EXPECT_EQ(f.asString(), "") << f.fieldName();
        EXPECT_FALSE(f.value().has_value()) << f.fieldName();
    }
    EXPECT_EQ(ds.fieldByName("I").asInteger(), 0);
    EXPECT_EQ(ds.fieldByName("F").asFloat(), 0.0);
    EXPECT_FALSE(ds.fieldByName("B").asBoolean());
    // A null string field reads as integer 0. Non-null text such as "abc" raises instead.
    EXPECT_EQ(ds.fieldByName("S").asInteger(), 0);
}

TEST_F(FieldTest, ClearMakesAValueNull) {
    TField& f = ds.fieldByName("F");
    f.setAsFloat(1.5);
    EXPECT_FALSE(f.isNull());
    f.clear();
    EXPECT_TRUE(f.isNull());
}

// setValue routes by the variant's held type. A string goes through text parsing, so "x" raises
// EConvertError. An int32 stored into the float field comes back as the double 4.0, and nullopt
// makes the field null.
TEST_F(FieldTest, SetValueGoesThroughTheTypedSetters) {
    ds.fieldByName("I").setValue(FieldValue(std::string("12")));
    EXPECT_EQ(ds.fieldByName("I").asInteger(), 12);
    ds.fieldByName("F").setValue(FieldValue(int32_t(4)));
    EXPECT_EQ(ds.fieldByName("F").value(), std::optional<FieldValue>(4.0));
    EXPECT_THROW(ds.fieldByName("I").setValue(FieldValue(std::string("x"))), EConvertError);
    ds.fieldByName("I").setValue(std::nullopt);
    EXPECT_TRUE(ds.fieldByName("I").isNull());
}

// With ',' as the decimal separator, "12,75" parses and prints with a comma, while value() holds
// the plain double 12.75. The point spelling is then refused.
TEST_F(FieldTest, FloatTextFollowsTheLocaleButTheNativeValueDoesNot) {
    FormatSettings comma;
    comma.decimalSeparator = ',';
    setFormatSettings(comma);
    TField& f = ds.fieldByName("F");
    f.setAsString("12,75");
    EXPECT_EQ(f.value(), std::optional<FieldValue>(12.75));
    EXPECT_EQ(f.asString(), "12,75");
    EXPECT_THROW(f.setAsString("12.75"), EConvertError);
}

// displayText matches asString until setCurrency(true). With the default settings, 1234.5 then
// shows as "$1,234.50", with grouping and two decimals. After the settings change, the same stored
// value shows as "1.234,50 EUR" without being written again, and a null field shows empty text
// even in currency mode.
TEST_F(FieldTest, CurrencyDisplayTextInPointAndCommaLocales) {
    auto& price = static_cast<TFloatField&>(ds.fieldByName("F"));
    price.setAsFloat(1234.5);
    EXPECT_EQ(price.displayText(), "1234.5"); // not a currency field yet
    price.setCurrency(true);
    EXPECT_EQ(price.displayText(), "$1,234.50");
    EXPECT_EQ(price.asString(), "1234.5"); // the plain value is unchanged

    FormatSettings comma;
    comma.decimalSeparator = ',';
    comma.thousandSeparator = '.';
    comma.currencyString = "EUR";
    comma.currencyFormat = 3;
    comma.negCurrFormat = 8;
    setFormatSettings(comma);
    EXPECT_EQ(price.displayText(), "1.234,50 EUR");
    price.setAsFloat(-0.5);
    EXPECT_EQ(price.displayText(), "-0,50 EUR");
    price.clear();
    EXPECT_EQ(price.displayText(), "");
}

// post() returns the dataset to browse state. There a write raises and the posted 1 is kept. After
// close(), a write raises a different message and reads give null.
TEST_F(FieldTest, WritesNeedEditOrInsertState) {
    ds.fieldByName("I").setAsInteger(1);
    ds.post();
    ASSERT_EQ(ds.state(), TDataSetState::dsBrowse);
    try {
        ds.fieldByName("I").setAsInteger(2);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    EXPECT_EQ(ds.fieldByName("I").asInteger(), 1);
    ds.close();
    try {
        ds.fieldByName("I").setAsInteger(2);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
    }
    EXPECT_TRUE(ds.fieldByName("I").isNull()); // a closed dataset reads null
}

// The read-only check raises before any conversion and names the field in its message.
TEST_F(FieldTest, ReadOnlyFieldRefusesWrites) {
    TField& f = ds.fieldByName("S");
    f.setReadOnly(true);
    try {
        f.setAsString("x");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'S' cannot be modified");
    }
}

// Messages use displayName(), which returns the display label once one is set, so the text reads
// 'Stamp' rather than 'DT'.
TEST_F(FieldTest, DisplayLabelNamesTheFieldInMessages) {
    TField& f = ds.fieldByName("DT");
    f.setDisplayLabel("Stamp");
    EXPECT_EQ(f.displayName(), "Stamp");
    try {
        (void)f.asBoolean();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot access field 'Stamp' as type Boolean");
    }
}

// These fields are built without a dataset and still report per-type defaults. The string field's
// display width equals its size, 29, while its data size is one more, 30. setDisplayWidth
// overrides the default, as the last lines show.
TEST(FieldDefaults, WidthAlignmentAndSize) {
    struct Expect {
        std::unique_ptr<TField> field;
        int width;
        TAlignment alignment;
        int dataSize;
    };
    Expect cases[] = {
        {std::make_unique<TStringField>(29), 29, TAlignment::taLeftJustify, 30},
        {std::make_unique<TIntegerField>(), 11, TAlignment::taRightJustify, 4},
        {std::make_unique<TFloatField>(), 15, TAlignment::taRightJustify, 8},
        {std::make_unique<TBooleanField>(), 5, TAlignment::taLeftJustify, 2},
        {std::make_unique<TDateField>(), 10, TAlignment::taLeftJustify, 4},
        {std::make_unique<TTimeField>(), 8, TAlignment::taLeftJustify, 4},
        {std::make_unique<TDateTimeField>(), 19, TAlignment::taLeftJustify, 8},
    };
    for (const auto& c : cases) {
        // Labels each failing iteration with the type's name.
        SCOPED_TRACE(fieldTypeName(c.field->dataType()));
        EXPECT_EQ(c.field->displayWidth(), c.width);
        EXPECT_EQ(c.field->alignment(), c.alignment);
        EXPECT_EQ(c.field->dataSize(), c.dataSize);
    }
    TStringField s(7);
    s.setDisplayWidth(3);
    EXPECT_EQ(s.displayWidth(), 3);
}

// A field never added to a dataset reads as null with index -1. A write raises and names the
// field.
TEST(FieldDefaults, FieldWithoutDataSetReadsNullAndRefusesWrites) {
    TIntegerField f;
    f.setFieldName("X");
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(f.asString(), "");
    EXPECT_EQ(f.index(), -1);
    try {
        f.setAsInteger(1);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'X' has no dataset");
    }
}

TEST(FieldTypeNames, FrameworkNames) {
    EXPECT_STREQ(fieldTypeName(TFieldType::ftUnknown), "Unknown");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftString), "String");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftSmallint), "SmallInt");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftInteger), "Integer");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftFloat), "Float");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftDateTime), "DateTime");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftLargeint), "Largeint");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftIDispatch), "IDispatch");
    EXPECT_STREQ(fieldTypeName(TFieldType::ftGuid), "Guid");
}

} // namespace
