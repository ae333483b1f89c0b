#include "db/data_set.h"

#include "db/data_source.h"
#include "db/db_error.h"

// How the framework drives a table engine.
//
// The framework keeps one active record buffer (the current record, or the
// record being edited / inserted) and one temp buffer. Every fetch goes into
// the temp buffer; only when the engine answers grOK are the two swapped, so
// a fetch that hits an end leaves the current record as it was.
//
//   first()  internalFirst, fetch gmNext             bof := true
//   last()   internalLast,  fetch gmPrior            eof := true
//   next()   fetch gmNext   (after moving the engine's cursor back onto the
//   prior()  fetch gmPrior   active record if an earlier fetch moved it away)
//   append   internalLast, internalInitRecord, flag bfEOF           -> dsInsert
//   insert   internalInitRecord, flag bfInserted with the current
//            record's bookmark (bfBOF on an empty dataset)           -> dsInsert
//   post     updateCursorPos, internalPost, resync                  -> dsBrowse
//   cancel   updateCursorPos, resync                                 -> dsBrowse
//   delete   updateCursorPos, internalDelete, resync
//   resync   fetch gmCurrent, else gmNext, else gmPrior, else empty
//
// updateCursorPos puts the engine's cursor on the active record by its
// bookmark flag: bfBOF -> internalFirst, bfEOF -> internalLast, otherwise
// internalSetToRecord.
//
// Notifications go to every registered TDataSource unless the controls are
// disabled; the last enableControls then sends one deDataSetChange.

namespace {

bool isEditState(TDataSetState state) {
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // The engine's destructor has closed the dataset (virtual hooks cannot be
    // called from here). Detach what still points at this dataset.
    while (!m_dataSources.empty())
        m_dataSources.back()->setDataSet(nullptr);
    for (auto& field : m_fields)
        field->m_dataSet = nullptr;
}

// --- Opening and closing -------------------------------------------------------

void TDataSet::setActive(bool active) {
    if (active == this->active())
        return;
    if (active) {
        fireEvent(m_beforeOpen);
        openCursor();
        fireEvent(m_afterOpen);
    } else {
        fireEvent(m_beforeClose);
        closeCursor();
        fireEvent(m_afterClose);
    }
}

void TDataSet::openCursor() {
    m_fieldsBound = false;
    try {
        internalOpen();
        if (!m_fieldsBound)
            createAndBindFields();
        m_activeBuffer = allocRecordBuffer();
        m_tempBuffer = allocRecordBuffer();
        clearBuffers();
        m_cursorOnActive = false;
        // The first record, read before the state changes so that attached
        // controls find it when they are told that the dataset is open.
        internalFirst();
        fetchInto(TGetMode::gmNext, false);
        m_bof = true;
    } catch (...) {
        // An engine that opened its cursor before failing is closed again;
        // one that failed before that must have left itself closed.
        if (isCursorOpen()) {
            try {
                internalClose();
            } catch (...) {
            }
        }
        unbindFields();
        m_activeBuffer.reset();
        m_tempBuffer.reset();
        clearBuffers();
        throw;
    }
    m_modified = false;
    setState(TDataSetState::dsBrowse);
}

void TDataSet::closeCursor() {
    const TDataSetState before = m_state;
    // A pending edit or insert is dropped, not posted.
    if (before == TDataSetState::dsEdit)
        internalCancel();
    try {
        internalClose();
    } catch (...) {
        // The engine refused to close (for example its file could not be
        // written): the dataset stays open with its records.
        if (isEditState(before)) {
            updateCursorPos();
            setState(TDataSetState::dsBrowse);
            resyncAroundCursor();
        }
        throw;
    }
    if (m_fieldsBound)
        unbindFields();
    m_activeBuffer.reset();
    m_tempBuffer.reset();
    m_calcBuffer = nullptr;
    clearBuffers();
    m_modified = false;
    setState(TDataSetState::dsInactive);
}

// --- State ---------------------------------------------------------------------------

void TDataSet::checkActive() const {
    if (m_state == TDataSetState::dsInactive)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::checkInactive() const {
    if (m_state != TDataSetState::dsInactive)
        throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TDataSet::checkCanModify() const {
    if (!getCanModify())
        throw EDatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::checkEditable() const {
    checkActive();
    if (!isEditState(m_state))
        throw EDatabaseError("Dataset not in edit or insert mode");
}

void TDataSet::setState(TDataSetState state) {
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    dataEvent(TDataEvent::deUpdateState);
}

bool TDataSet::checkOperation(void (TDataSet::*operation)(), const ErrorEvent& onError) {
    for (;;) {
        try {
            (this->*operation)();
            return true;
        } catch (const std::exception& error) {
            if (!onError)
                throw;
            TDataAction action = TDataAction::daFail;
            onError(*this, error, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                return false;
        }
    }
}

void TDataSet::internalHandleException() {
    if (std::current_exception())
        throw;
}

// --- Editing ------------------------------------------------------------------------------

void TDataSet::append() {
    beginInsertAppend(true);
}

void TDataSet::insert() {
    beginInsertAppend(false);
}

void TDataSet::beginInsertAppend(bool append) {
    checkBrowseMode();
    checkCanModify();
    fireEvent(m_beforeInsert);
    fireEvent(m_beforeScroll);
    TRecordBuffer& buffer = *m_activeBuffer;
    if (append) {
        // The new record belongs after the last one; the cursor goes there.
        internalLast();
        internalInitRecord(buffer);
        clearCalcFields(buffer);
        setBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
    } else {
        // The new record goes before the current one and carries its
        // bookmark; on an empty dataset it goes before the first.
        const bool onRecord = m_hasRecord;
        const TBookmark current = onRecord ? getBookmarkData(buffer) : std::nullopt;
        internalInitRecord(buffer);
        clearCalcFields(buffer);
        if (onRecord) {
            setBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
            setBookmarkData(buffer, current);
        } else {
            setBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
        }
    }
    // The active buffer no longer holds a fetched record.
    m_hasRecord = false;
    m_cursorOnActive = false;
    m_bof = false;
    m_eof = false;
    setState(TDataSetState::dsInsert);
    m_modified = false;
    dataEvent(TDataEvent::deDataSetChange);
    fireEvent(m_afterInsert);
    fireEvent(m_afterScroll);
}

void TDataSet::edit() {
    if (isEditState(m_state))
        return;
    checkActive();
    if (!m_hasRecord) {
        insert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    fireEvent(m_beforeEdit);
    updateCursorPos();
    if (!checkOperation(&TDataSet::internalEdit, m_onEditError))
        return;
    getCalcFields(*m_activeBuffer);
    setState(TDataSetState::dsEdit);
    dataEvent(TDataEvent::deRecordChange);
    fireEvent(m_afterEdit);
}

void TDataSet::post() {
    checkEditable();
    if (m_disableCount == 0) {
        // Controls write their pending edits into the fields.
        dataEvent(TDataEvent::deUpdateRecord);
        dataEvent(TDataEvent::deCheckBrowseMode);
    }
    fireEvent(m_beforePost);
    updateCursorPos();
    // A failing post leaves the record in edit or insert state, so that the
    // caller can correct it or cancel.
    internalPost();
    m_hasRecord = false;
    setState(TDataSetState::dsBrowse);
    resyncAroundCursor();
    fireEvent(m_afterPost);
}

void TDataSet::cancel() {
    if (!isEditState(m_state))
        return;
    dataEvent(TDataEvent::deCheckBrowseMode);
    fireEvent(m_beforeCancel);
    const bool wasEdit = m_state == TDataSetState::dsEdit;
    updateCursorPos();
    if (wasEdit)
        internalCancel();
    m_hasRecord = false;
    setState(TDataSetState::dsBrowse);
    resyncAroundCursor();
    fireEvent(m_afterCancel);
}

void TDataSet::deleteRecord() {
    checkActive();
    if (m_state == TDataSetState::dsInsert) {
        cancel();
        return;
    }
    if (!m_hasRecord)
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    checkCanModify();
    dataEvent(TDataEvent::deCheckBrowseMode);
    fireEvent(m_beforeDelete);
    fireEvent(m_beforeScroll);
    updateCursorPos();
    if (!checkOperation(&TDataSet::internalDelete, m_onDeleteError))
        return;
    setState(TDataSetState::dsBrowse);
    resyncAroundCursor();
    fireEvent(m_afterDelete);
    fireEvent(m_afterScroll);
}

void TDataSet::checkBrowseMode() {
    checkActive();
    if (!isEditState(m_state))
        return;
    dataEvent(TDataEvent::deCheckBrowseMode);
    if (m_modified)
        post();
    else
        cancel();
}
