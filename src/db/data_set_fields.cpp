#include "base/ascii_text.h"
#include "db/data_set.h"
#include "db/db_error.h"

// Field objects of a dataset: persistent and default fields, binding them to
// the field definitions when the dataset opens, and the calculated fields.
//
// A record buffer ends with the calculated-field area. Each calculated field
// gets an offset in it, in field order: one has-value byte, then the value's
// dataSize() bytes; calcFieldsSize() is the sum. The engine stores and reads
// the values there.

namespace {

// Holds the dataset in dsCalcFields with the given calc buffer for its
// lifetime, and restores the previous state and buffer afterwards.
class CalcStateGuard {
public:
    CalcStateGuard(TDataSetState& state, TRecordBuffer*& calcBuffer, TRecordBuffer& buffer)
        : m_state(state)
        , m_calcBuffer(calcBuffer)
        , m_savedState(state)
        , m_savedBuffer(calcBuffer) {
        m_state = TDataSetState::dsCalcFields;
        m_calcBuffer = &buffer;
    }
    ~CalcStateGuard() {
        m_state = m_savedState;
        m_calcBuffer = m_savedBuffer;
    }
    CalcStateGuard(const CalcStateGuard&) = delete;
    CalcStateGuard& operator=(const CalcStateGuard&) = delete;

private:
    TDataSetState& m_state;
    TRecordBuffer*& m_calcBuffer;
    TDataSetState m_savedState;
    TRecordBuffer* m_savedBuffer;
};

std::unique_ptr<TField> makeDefaultField(const TFieldDef& def) {
    std::unique_ptr<TField> field;
    switch (def.dataType()) {
    case TFieldType::ftString:
        field = std::make_unique<TStringField>(def.size());
        break;
    case TFieldType::ftInteger:
        field = std::make_unique<TIntegerField>();
        break;
    case TFieldType::ftFloat:
        field = std::make_unique<TFloatField>();
        break;
    case TFieldType::ftBoolean:
        field = std::make_unique<TBooleanField>();
        break;
    case TFieldType::ftDate:
        field = std::make_unique<TDateField>();
        break;
    case TFieldType::ftTime:
        field = std::make_unique<TTimeField>();
        break;
    case TFieldType::ftDateTime:
        field = std::make_unique<TDateTimeField>();
        break;
    default:
        // No class of its own: a plain field that reads as text.
        field = std::make_unique<TField>(def.dataType());
        field->setSize(def.size());
        break;
    }
    field->setFieldName(def.name());
    return field;
}

} // namespace

// --- Fields ------------------------------------------------------------------------

TField& TDataSet::addField(std::unique_ptr<TField> field) {
    checkInactive();
    if (!field->fieldName().empty() && findField(field->fieldName()))
        throw EDatabaseError("Duplicate field name '" + field->fieldName() + "'");
    field->m_dataSet = this;
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

TField* TDataSet::findField(const std::string& name) const {
    for (const auto& field : m_fields) {
        if (equalsIgnoreCase(field->fieldName(), name))
            return field.get();
    }
    return nullptr;
}

TField& TDataSet::fieldByName(const std::string& name) const {
    TField* field = findField(name);
    if (!field)
        throw EDatabaseError("Field '" + name + "' not found");
    return *field;
}

void TDataSet::createAndBindFields() {
    if (m_fields.empty()) {
        m_defaultFields = true;
        for (int i = 0; i < m_fieldDefs.count(); ++i) {
            auto field = makeDefaultField(m_fieldDefs[i]);
            field->m_dataSet = this;
            m_fields.push_back(std::move(field));
        }
    }
    m_calcFieldsSize = 0;
    m_hasCalcFields = false;
    for (auto& field : m_fields) {
        field->m_fieldNo = 0;
        field->m_offset = -1;
        if (field->m_fieldKind == TFieldKind::fkData) {
            const TFieldDef* def = m_fieldDefs.find(field->fieldName());
            if (!def)
                throw EDatabaseError("Field '" + field->displayName() + "' not found");
            if (def->dataType() != field->dataType())
                throw EDatabaseError("Type mismatch for field '" + field->displayName() +
                                     "', expecting: " + fieldTypeName(field->dataType()) +
                                     " actual: " + fieldTypeName(def->dataType()));
            field->m_fieldNo = def->fieldNo();
        } else if (field->isCalculated()) {
            // One has-value byte, then the value.
            field->m_offset = m_calcFieldsSize;
            m_calcFieldsSize += field->dataSize() + 1;
            m_hasCalcFields = true;
        }
    }
    m_fieldsBound = true;
}

void TDataSet::unbindFields() {
    for (auto& field : m_fields) {
        field->m_fieldNo = 0;
        field->m_offset = -1;
    }
    if (m_defaultFields) {
        m_fields.clear();
        m_defaultFields = false;
    }
    m_calcFieldsSize = 0;
    m_hasCalcFields = false;
    m_fieldsBound = false;
}

void TDataSet::getCalcFields(TRecordBuffer& buffer) {
    if (!m_hasCalcFields)
        return;
    CalcStateGuard guard(m_state, m_calcBuffer, buffer);
    clearCalcFields(buffer);
    fireEvent(m_onCalcFields);
}

TRecordBuffer* TDataSet::activeBuffer() const {
    switch (m_state) {
    case TDataSetState::dsInactive:
        return nullptr;
    case TDataSetState::dsCalcFields:
        return m_calcBuffer;
    case TDataSetState::dsBrowse:
        return m_hasRecord ? m_activeBuffer.get() : nullptr;
    default:
        return m_activeBuffer.get();
    }
}
