#pragma once

#include "db/field.h"
#include "db/field_defs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDataSource;
enum class TDataEvent;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

// Direction of a record fetch.
enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };
// What a record buffer holds: a fetched record, or a new one that belongs
// before the first / after the last record, or an inserted one.
enum class TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// A bookmark names a position of the table engine (for the CSV table: a row
// index). std::nullopt is "no bookmark".
using TBookmark = std::optional<int32_t>;

// Options of locate().
struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// A record buffer: the engine's copy of one record, plus the area of
// calculated fields. Table engines derive their own buffer type and the
// framework only passes buffers back to the engine's hooks.
class TRecordBuffer {
public:
    virtual ~TRecordBuffer() = default;
};

// The dataset framework: the state machine (inactive, browse, edit, insert,
// calculated fields), field objects and definitions, the current record and
// navigation, bookmarks, notifications to data sources, and suspending the
// attached controls. A table engine derives from it and implements the
// protected hooks. Everything runs on the UI thread.
//
// The framework keeps ONE active record buffer (the current record). Grids
// that show many rows read them from the engine by index instead.
class TDataSet {
public:
    using NotifyEvent = std::function<void(TDataSet& dataSet)>;
    enum class TDataAction { daFail, daAbort, daRetry };
    using ErrorEvent =
        std::function<void(TDataSet& dataSet, const std::exception& error, TDataAction& action)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // --- Opening and closing -------------------------------------------------
    bool active() const { return m_state != TDataSetState::dsInactive; }
    void setActive(bool active);
    void open() { setActive(true); }
    void close() { setActive(false); }
    TDataSetState state() const { return m_state; }

    // --- Fields --------------------------------------------------------------
    TFieldDefs& fieldDefs() { return m_fieldDefs; }
    const TFieldDefs& fieldDefs() const { return m_fieldDefs; }
    // Adds a persistent field object (kept across close and reopen). Fields
    // can be added only while the dataset is closed. The dataset owns it.
    TField& addField(std::unique_ptr<TField> field);
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    TField& field(int index) const { return *m_fields[index]; }
    // Letter case ignored; findField gives nullptr, fieldByName raises
    // EDatabaseError "Field '%s' not found".
    TField* findField(const std::string& name) const;
    TField& fieldByName(const std::string& name) const;
    // True when the fields were created from the definitions at open (no
    // persistent fields); such fields are freed at close.
    bool defaultFields() const { return m_defaultFields; }

    // --- Navigation ------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;

    int recordCount() const;
    // The active record's number as the engine reports it (the CSV table:
    // 0-based row index, -1 for an appended record not yet posted).
    int recNo() const;
    void setRecNo(int recNo);

    TBookmark getBookmark() const;
    void gotoBookmark(const TBookmark& bookmark);
    void freeBookmark(TBookmark& bookmark) { bookmark.reset(); }
    virtual bool bookmarkValid(const TBookmark& bookmark) const { return false; }
    virtual int compareBookmarks(const TBookmark& a, const TBookmark& b) const { return 0; }

    bool locate(const std::string& keyFields,
                const std::vector<std::optional<FieldValue>>& keyValues,
                const TLocateOptions& options);

    // --- Editing ------------------------------------------------------------------
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts or cancels a pending edit so that the dataset is in browse state.
    void checkBrowseMode();
    bool canModify() const { return getCanModify(); }

    // --- Attached controls -------------------------------------------------------
    // Suspends notifications to data sources; nested. The last enableControls
    // sends one deDataSetChange so that controls redisplay once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    void resync();

    // --- Events ------------------------------------------------------------------------
    void setBeforeOpen(NotifyEvent e) { m_beforeOpen = std::move(e); }
    void setAfterOpen(NotifyEvent e) { m_afterOpen = std::move(e); }
    void setBeforeClose(NotifyEvent e) { m_beforeClose = std::move(e); }
    void setAfterClose(NotifyEvent e) { m_afterClose = std::move(e); }
    void setBeforeInsert(NotifyEvent e) { m_beforeInsert = std::move(e); }
    void setAfterInsert(NotifyEvent e) { m_afterInsert = std::move(e); }
    void setBeforeEdit(NotifyEvent e) { m_beforeEdit = std::move(e); }
    void setAfterEdit(NotifyEvent e) { m_afterEdit = std::move(e); }
    void setBeforePost(NotifyEvent e) { m_beforePost = std::move(e); }
    void setAfterPost(NotifyEvent e) { m_afterPost = std::move(e); }
    void setBeforeCancel(NotifyEvent e) { m_beforeCancel = std::move(e); }
    void setAfterCancel(NotifyEvent e) { m_afterCancel = std::move(e); }
    void setBeforeDelete(NotifyEvent e) { m_beforeDelete = std::move(e); }
    void setAfterDelete(NotifyEvent e) { m_afterDelete = std::move(e); }
    void setBeforeScroll(NotifyEvent e) { m_beforeScroll = std::move(e); }
    void setAfterScroll(NotifyEvent e) { m_afterScroll = std::move(e); }
    void setOnCalcFields(NotifyEvent e) { m_onCalcFields = std::move(e); }
    void setOnDeleteError(ErrorEvent e) { m_onDeleteError = std::move(e); }
    void setOnEditError(ErrorEvent e) { m_onEditError = std::move(e); }
    bool autoCalcFields() const { return m_autoCalcFields; }
    void setAutoCalcFields(bool value) { m_autoCalcFields = value; }

    // The active record buffer for the current state: the calculation buffer
    // in dsCalcFields, the record being edited in dsEdit/dsInsert, the current
    // record in dsBrowse; nullptr when there is none (closed, or browse on an
    // empty dataset).
    TRecordBuffer* activeBuffer() const;

protected:
    // --- Hooks a table engine implements ---------------------------------------
    virtual std::unique_ptr<TRecordBuffer> allocRecordBuffer() = 0;
    // Fills the buffer with the record at / after / before the engine's cursor
    // and moves the cursor. doCheck: raise on grError instead of answering it.
    virtual TGetResult getRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
    virtual void internalFirst() = 0; // cursor before the first record
    virtual void internalLast() = 0;  // cursor after the last record
    virtual void internalSetToRecord(TRecordBuffer& buffer) = 0;
    virtual TBookmarkFlag getBookmarkFlag(const TRecordBuffer& buffer) const = 0;
    virtual void setBookmarkFlag(TRecordBuffer& buffer, TBookmarkFlag flag) = 0;
    virtual TBookmark getBookmarkData(const TRecordBuffer& buffer) const = 0;
    virtual void setBookmarkData(TRecordBuffer& buffer, const TBookmark& bookmark) = 0;
    virtual void internalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual void internalInitRecord(TRecordBuffer& buffer) = 0;
    // Zeroes the buffer's calculated-field area.
    virtual void clearCalcFields(TRecordBuffer& buffer) {}
    // Opens the engine's cursor; calls createAndBindFields (the framework
    // calls it afterwards when the engine did not). An engine that raises
    // must leave itself closed; when isCursorOpen() still answers true the
    // framework calls internalClose once, ignoring its errors.
    virtual void internalOpen() = 0;
    // Closes the cursor (a pending edit or insert has been dropped). When it
    // raises, the dataset stays open in browse state with its records.
    virtual void internalClose() = 0;
    virtual void internalInitFieldDefs() = 0;
    virtual bool isCursorOpen() const = 0;
    virtual void internalPost() = 0;
    virtual void internalCancel() {}
    virtual void internalEdit() {}
    virtual void internalDelete() = 0;
    virtual void internalAddRecord(TRecordBuffer* buffer, bool append) = 0;
    virtual void internalHandleException();
    virtual int getRecordCount() const { return -1; }
    virtual int getRecNo() const { return -1; }
    virtual void internalSetRecNo(int recNo) {}
    virtual bool getCanModify() const { return true; }
    // Puts the engine's cursor on the first matching record and answers true,
    // or leaves it and answers false; the framework then re-fetches.
    virtual bool locateRecord(const std::string& keyFields,
                              const std::vector<std::optional<FieldValue>>& keyValues,
                              const TLocateOptions& options) {
        return false;
    }
    // Field hooks. getFieldData: whether the field has a value in the active
    // buffer; writes it to *dest when dest is given. setFieldData: writes the
    // value (nullptr: null) into the active buffer.
    virtual bool getFieldData(const TField& field, FieldValue* dest) const = 0;
    virtual void setFieldData(TField& field, const FieldValue* source) = 0;

    // --- Services for engines ---------------------------------------------------
    // Called from internalOpen: creates one default field per definition when
    // there are no persistent fields, then binds every data field to the
    // definition of its name ("Field '%s' not found", "Type mismatch for field
    // '%s', expecting: %s actual: %s") and assigns calculated-field offsets.
    void createAndBindFields();
    // Called from internalClose: unbinds fields and frees default ones.
    void unbindFields();
    // Size in bytes of the calculated-field area the engine must reserve.
    int calcFieldsSize() const { return m_calcFieldsSize; }
    // Lets the framework compute the calculated fields of a freshly fetched
    // buffer (state dsCalcFields around OnCalcFields).
    void getCalcFields(TRecordBuffer& buffer);
    // Tells attached controls and data sources of a change.
    void dataEvent(TDataEvent event, void* info = nullptr);
    // Raises EDatabaseError "Cannot perform this operation on a closed dataset"
    // when closed.
    void checkActive() const;
    void checkInactive() const; // "Cannot perform this operation on an open dataset"
    void setState(TDataSetState state);
    // The buffer of the record being computed while in dsCalcFields.
    TRecordBuffer* calcBuffer() const { return m_calcBuffer; }

private:
    friend class TDataSource;
    friend class TField;
    void openCursor();
    void closeCursor();
    void beginInsertAppend(bool append);
    // Puts the engine's cursor on the active record (first/last/set-to-record
    // by its bookmark flag).
    void updateCursorPos();
    // Fetches the record after / before the active one (moving the engine's
    // cursor onto the active record first when it is elsewhere). On success
    // the fetched record becomes the active one.
    bool fetchActive(TGetMode mode);
    // Fetches into the temp buffer and makes it the active record when the
    // engine answers grOK.
    bool fetchInto(TGetMode mode, bool doCheck);
    // Re-reads the record at the engine's cursor: current, else next, else
    // prior, else the dataset is empty. Sends deDataSetChange.
    void resyncAroundCursor();
    void clearBuffers();
    void checkCanModify() const;
    void checkEditable() const; // edit/insert state, else "Dataset not in edit or insert mode"
    // Runs an engine operation; on failure asks the error handler whether
    // to fail (rethrow), abort (give up silently: false) or retry.
    bool checkOperation(void (TDataSet::*operation)(), const ErrorEvent& onError);
    void fireEvent(const NotifyEvent& event) {
        if (event)
            event(*this);
    }
    // deFieldChange of a data field: the record is modified, calculated
    // fields are computed again.
    void fieldChanged(const TField* field);
    [[gnu::noinline]] void notifyDataSources(TDataEvent event, void* info);
    void registerDataSource(TDataSource* source);
    void unregisterDataSource(TDataSource* source);

    TDataSetState m_state = TDataSetState::dsInactive;
    TFieldDefs m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    bool m_defaultFields = false;
    int m_calcFieldsSize = 0;
    std::unique_ptr<TRecordBuffer> m_activeBuffer;
    std::unique_ptr<TRecordBuffer> m_tempBuffer;
    TRecordBuffer* m_calcBuffer = nullptr;
    bool m_hasRecord = false; // m_activeBuffer holds a record
    bool m_bof = true;
    bool m_eof = true;
    // The engine's cursor stands on the active record (no re-positioning
    // needed before a relative fetch).
    bool m_cursorOnActive = false;
    // A data field was written since the edit or insert began.
    bool m_modified = false;
    bool m_fieldsBound = false;   // createAndBindFields ran for this open
    bool m_hasCalcFields = false; // some bound field is calculated
    int m_disableCount = 0;
    // State when the controls were first disabled, and the event that the
    // last enableControls sends (deDataSetChange, or deLayoutChange after a
    // layout change or a close while disabled).
    TDataSetState m_disableState = TDataSetState::dsInactive;
    TDataEvent m_enableEvent{};
    bool m_autoCalcFields = true;
    std::vector<TDataSource*> m_dataSources;

    NotifyEvent m_beforeOpen, m_afterOpen, m_beforeClose, m_afterClose;
    NotifyEvent m_beforeInsert, m_afterInsert, m_beforeEdit, m_afterEdit;
    NotifyEvent m_beforePost, m_afterPost, m_beforeCancel, m_afterCancel;
    NotifyEvent m_beforeDelete, m_afterDelete, m_beforeScroll, m_afterScroll;
    NotifyEvent m_onCalcFields;
    ErrorEvent m_onDeleteError, m_onEditError;
};
