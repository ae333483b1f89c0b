#pragma once

#include "db/field_type.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

class TDataSet;

// Where a field's value comes from.
enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A field value in the framework's native form, as exchanged between a field
// object and its dataset's field hooks:
//   ftString                    -> std::string (bytes in the 8-bit code page)
//   ftInteger/ftSmallint/ftWord -> int32_t
//   ftFloat/ftCurrency          -> double
//   ftBoolean                   -> bool
//   ftDate/ftTime/ftDateTime    -> double holding a TDateTime
using FieldValue = std::variant<std::string, int32_t, double, bool>;

// A field object: one column of the dataset's current record, with typed and
// text access. A field belongs to at most one dataset (see TDataSet::addField);
// it is bound to the field definition of the same name when the dataset opens
// (fieldNo() > 0 while bound). All access goes through the dataset's active
// record buffer, so a field reads the current record.
class TField {
public:
    explicit TField(TFieldType dataType);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& fieldName() const { return m_fieldName; }
    void setFieldName(const std::string& name) { m_fieldName = name; }
    // The caption used by grids: the display label, or the field name.
    std::string displayName() const;
    const std::string& displayLabel() const { return m_displayLabel; }
    void setDisplayLabel(const std::string& label) { m_displayLabel = label; }

    TFieldType dataType() const { return m_dataType; }
    TFieldKind fieldKind() const { return m_fieldKind; }
    void setFieldKind(TFieldKind kind) { m_fieldKind = kind; }
    bool isCalculated() const; // fkCalculated, fkLookup or fkInternalCalc

    // Size of the value: characters for strings, 0 for the other types.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    // 1-based number of the bound field definition; 0 while unbound or calculated.
    int fieldNo() const { return m_fieldNo; }
    // Bytes the value takes in the native record layout (strings: size + 1,
    // integers 4, floats and date-times 8, Booleans 2, dates and times 4).
    virtual int dataSize() const;
    // Offset of the value in the calculated-field area of a record buffer;
    // assigned by the dataset when it opens. -1 for data fields.
    int offset() const { return m_offset; }

    TDataSet* dataSet() const { return m_dataSet; }
    int index() const; // position in the dataset's field list, -1 when none

    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment) { m_alignment = alignment; }
    // Default width of a grid column, in characters.
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Value access. Reading a field of a closed dataset or of an empty one
    // gives null. Writing needs the dataset in edit, insert or calc-fields
    // state ("Dataset not in edit or insert mode").
    bool isNull() const;
    void clear(); // sets null

    // The native value; std::nullopt when null.
    std::optional<FieldValue> value() const;
    void setValue(const std::optional<FieldValue>& value);

    // Conversions. Reading a null field: "" / 0 / 0.0 / false / 0.0.
    // Unsupported conversions raise EDatabaseError
    // "Cannot access field '%s' as type %s".
    virtual std::string asString() const;
    virtual void setAsString(const std::string& text);
    virtual int32_t asInteger() const;
    virtual void setAsInteger(int32_t value);
    virtual double asFloat() const;
    virtual void setAsFloat(double value);
    virtual bool asBoolean() const;
    virtual void setAsBoolean(bool value);
    virtual TDateTime asDateTime() const;
    virtual void setAsDateTime(TDateTime value);
    // The text a grid shows (currency format for currency fields, the same as
    // asString() otherwise).
    virtual std::string displayText() const;

protected:
    // Reads the native value through the dataset's field hook.
    std::optional<FieldValue> readNative() const;
    void writeNative(const FieldValue* value);
    [[noreturn]] void raiseAccessError(const char* typeName) const;

private:
    friend class TDataSet;
    friend class TStringField;
    std::string m_fieldName;
    std::string m_displayLabel;
    TFieldType m_dataType;
    TFieldKind m_fieldKind = TFieldKind::fkData;
    int m_size = 0;
    int m_fieldNo = 0;
    int m_offset = -1;
    int m_displayWidth = -1; // -1: derived from the type and size
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_visible = true;
    bool m_readOnly = false;
    TDataSet* m_dataSet = nullptr;
    // Reused by string writes so that setting a text does not allocate.
    FieldValue m_scratch;
};

// Text of up to size() characters. Setting a longer text stores it cut to
// the size (the table engine cuts it).
class TStringField : public TField {
public:
    explicit TStringField(int size = 20);
    std::string asString() const override;
    void setAsString(const std::string& text) override;
    int32_t asInteger() const override; // text as integer, EConvertError when not
    void setAsInteger(int32_t value) override;
    double asFloat() const override;
    void setAsFloat(double value) override;
    bool asBoolean() const override;
    void setAsBoolean(bool value) override;
};

// 32-bit signed integer; right-aligned. setAsString("") sets null; a text
// that is not a decimal integer raises EConvertError
// "'%s' is not a valid integer value".
class TIntegerField : public TField {
public:
    TIntegerField();
    std::string asString() const override;
    void setAsString(const std::string& text) override;
    int32_t asInteger() const override;
    void setAsInteger(int32_t value) override;
    double asFloat() const override;
    void setAsFloat(double value) override;
};

// Double-precision number; right-aligned. asString() is the general format
// with up to 15 significant digits and the locale's decimal separator;
// setAsString("") sets null, other texts are read in the locale format
// (EConvertError "'%s' is not a valid floating point value").
// With currency() set, displayText() uses the locale's currency format.
class TFloatField : public TField {
public:
    TFloatField();
    bool currency() const { return m_currency; }
    void setCurrency(bool currency) { m_currency = currency; }
    std::string asString() const override;
    void setAsString(const std::string& text) override;
    int32_t asInteger() const override; // rounded
    void setAsInteger(int32_t value) override;
    double asFloat() const override;
    void setAsFloat(double value) override;
    std::string displayText() const override;

private:
    bool m_currency = false;
};

// Boolean; asString() is "True"/"False", setAsString accepts those (any case)
// and "T"/"F"... ("'%s' is not a valid boolean value" otherwise).
class TBooleanField : public TField {
public:
    TBooleanField();
    std::string asString() const override;
    void setAsString(const std::string& text) override;
    bool asBoolean() const override;
    void setAsBoolean(bool value) override;
    int32_t asInteger() const override;
};

// Date, time and date-time fields hold a TDateTime. Their texts are
// "yyyy-mm-dd", "hh:nn:ss" and "yyyy-mm-dd hh:nn:ss".
class TDateTimeField : public TField {
public:
    TDateTimeField();
    std::string asString() const override;
    void setAsString(const std::string& text) override;
    TDateTime asDateTime() const override;
    void setAsDateTime(TDateTime value) override;
    double asFloat() const override;
    void setAsFloat(double value) override;

protected:
    explicit TDateTimeField(TFieldType dataType);
};

class TDateField : public TDateTimeField {
public:
    TDateField();
};

class TTimeField : public TDateTimeField {
public:
    TTimeField();
};
