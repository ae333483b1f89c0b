// Framework overhead of the dataset framework, measured against an engine
// whose hooks do (almost) nothing, so that the figures show what the
// framework itself costs:
//   - append + 13 field writes (7 texts, 4 integer texts, 2 floats) + post,
//     the import's per-line path, with the attached controls disabled;
//   - a walk first..eof with next, reading one field per record, the
//     exporters' path.
// Prints nanoseconds per record; no thresholds are checked here.

#include "db/data_set.h"
#include "db/data_source.h"

#include <cstdio>
#include <ctime>

namespace {

// Keeps nothing but a row count and the cursor; every field reads as the
// last value written to it.
class NullEngine : public TDataSet {
public:
    int rows = 0;

protected:
    struct Buffer : TRecordBuffer {
        TBookmarkFlag flag = TBookmarkFlag::bfEOF;
        int32_t position = -1;
    };
    static Buffer& cast(TRecordBuffer& b) { return static_cast<Buffer&>(b); }
    static const Buffer& cast(const TRecordBuffer& b) { return static_cast<const Buffer&>(b); }

    std::unique_ptr<TRecordBuffer> allocRecordBuffer() override {
        return std::make_unique<Buffer>();
    }
    TGetResult getRecord(TRecordBuffer& buffer, TGetMode mode, bool) override {
        if (rows == 0)
            return TGetResult::grEOF;
        if (mode == TGetMode::gmNext) {
            if (m_cursor == -2 || ++m_cursor >= rows) {
                m_cursor = -2;
                return TGetResult::grEOF;
            }
        } else if (mode == TGetMode::gmPrior) {
            if (m_cursor == -1 || m_cursor == 0)
                return TGetResult::grBOF;
            m_cursor = m_cursor == -2 ? rows - 1 : m_cursor - 1;
        } else if (m_cursor < 0) {
            return TGetResult::grError;
        }
        cast(buffer).flag = TBookmarkFlag::bfCurrent;
        cast(buffer).position = m_cursor;
        return TGetResult::grOK;
    }
    void internalFirst() override { m_cursor = -1; }
    void internalLast() override { m_cursor = -2; }
    void internalSetToRecord(TRecordBuffer& b) override { m_cursor = cast(b).position; }
    TBookmarkFlag getBookmarkFlag(const TRecordBuffer& b) const override { return cast(b).flag; }
    void setBookmarkFlag(TRecordBuffer& b, TBookmarkFlag f) override { cast(b).flag = f; }
    TBookmark getBookmarkData(const TRecordBuffer& b) const override { return cast(b).position; }
    void setBookmarkData(TRecordBuffer& b, const TBookmark& m) override {
        cast(b).position = m.value_or(-1);
    }
    void internalGotoBookmark(const TBookmark& m) override { m_cursor = m.value_or(-1); }
    void internalInitRecord(TRecordBuffer& b) override {
        cast(b).flag = TBookmarkFlag::bfEOF;
        cast(b).position = -1;
    }
    void internalOpen() override {
        internalInitFieldDefs();
        createAndBindFields();
        m_open = true;
    }
    void internalClose() override {
        unbindFields();
        m_open = false;
    }
    void internalInitFieldDefs() override {
        fieldDefs().clear();
        const char* texts[] = {"BBN", "NUMMER", "BEZEICHNUNG", "EAN", "INFO", "LEER", "ZUSATZ"};
        for (const char* name : texts)
            fieldDefs().add(name, TFieldType::ftString, 40);
        for (const char* name : {"WARENGRUPPE", "VERPACKUNGSEINHEIT", "RABATTGRUPPE", "MWST"})
            fieldDefs().add(name, TFieldType::ftInteger);
        for (const char* name : {"GRUNDPREIS", "UVP"})
            fieldDefs().add(name, TFieldType::ftFloat);
    }
    bool isCursorOpen() const override { return m_open; }
    void internalPost() override {
        m_cursor = m_cursor == -2 ? rows : m_cursor;
        ++rows;
    }
    void internalDelete() override {}
    void internalAddRecord(TRecordBuffer*, bool) override {}
    int getRecordCount() const override { return rows; }
    bool getFieldData(const TField& field, FieldValue* dest) const override {
        if (dest)
            *dest = m_last[field.fieldNo() - 1];
        return true;
    }
    void setFieldData(TField& field, const FieldValue* source) override {
        // Keeps only the text of string fields, so that the figure is the
        // framework's and not this engine's.
        if (source) {
            if (auto text = std::get_if<std::string>(source))
                std::get<std::string>(m_last[field.fieldNo() - 1]).assign(*text);
        }
        dataEvent(TDataEvent::deFieldChange, &field);
    }

private:
    int m_cursor = -1;
    bool m_open = false;
    FieldValue m_last[13] = {std::string(),
                             std::string(),
                             std::string(),
                             std::string(),
                             std::string(),
                             std::string(),
                             std::string(),
                             int32_t(0),
                             int32_t(0),
                             int32_t(0),
                             int32_t(0),
                             0.0,
                             0.0};
};

// CPU time of this thread: the machine may be shared, and wall time would
// count the time other processes hold the cores.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

int main() {
    constexpr int kRecords = 1000000;
    NullEngine ds;
    TDataSource source; // attached, as the window's data source is
    int dataChanges = 0;
    source.setOnDataChange([&](TDataSource&, TField*) { ++dataChanges; });
    source.setDataSet(&ds);
    ds.open();

    TField* f[13];
    for (int i = 0; i < 13; ++i)
        f[i] = &ds.field(i);
    const std::string description = "Schraube M4x20 verzinkt DIN 9";

    ds.disableControls();
    double start = cpuSeconds();
    for (int i = 0; i < kRecords; ++i) {
        ds.append();
        f[0]->setAsString("A12");
        f[1]->setAsString("4711-0815");
        f[2]->setAsString(description);
        f[3]->setAsString("4006381333931");
        f[4]->setAsString("A");
        f[5]->setAsString("");
        f[6]->setAsString("");
        f[7]->setAsString("12");
        f[8]->setAsString("0100");
        f[9]->setAsString("3");
        f[10]->setAsString("1");
        f[11]->setAsFloat(12.5);
        f[12]->setAsFloat(19.99);
        ds.post();
    }
    const double appendSeconds = cpuSeconds() - start;
    ds.enableControls();

    ds.disableControls();
    start = cpuSeconds();
    size_t bytes = 0;
    int walked = 0;
    for (ds.first(); !ds.eof(); ds.next()) {
        bytes += f[2]->asString().size();
        ++walked;
    }
    const double walkSeconds = cpuSeconds() - start;
    ds.enableControls();

    std::printf("dataset framework overhead (null engine, controls disabled)\n");
    std::printf("  append + 13 field writes + post: %d records in %.3f s CPU = %.0f ns/record\n",
                kRecords, appendSeconds, appendSeconds * 1e9 / kRecords);
    std::printf(
        "  walk first..eof reading one text field: %d records in %.3f s CPU = %.0f ns/record"
        " (%zu bytes read)\n",
        walked, walkSeconds, walkSeconds * 1e9 / walked, bytes);
    std::printf("  data-change notifications while disabled and at the two enables: %d\n",
                dataChanges);
    return 0;
}
