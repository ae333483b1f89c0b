/*
 * Moves the dataset's one active record buffer over the engine's records. Every fetch goes through
 * fetchInto, which reads into the temp buffer and swaps it in only on grOK, so a failed fetch
 * leaves the active record intact. m_cursorOnActive tells whether the engine's cursor still stands
 * on the active record; fetchActive re-positions it through updateCursorPos before a relative
 * fetch when it does not. Navigation posts or cancels a pending edit first, fires BeforeScroll,
 * and tells data sources with deDataSetChange or deDataSetScroll.
 */
#include "db/data_set.h"
#include "db/data_source.h"
#include "db/db_error.h"

#include <cstdint>

// Navigation over the one active record buffer: fetches, ends of the
// dataset, record numbers and bookmarks. See data_set.cpp for the outline.

namespace {

bool isEditState(TDataSetState state) {
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

} // namespace

// --- Navigation -----------------------------------------------------------------------

void TDataSet::clearBuffers() {
    m_hasRecord = false;
    m_bof = true;
    m_eof = true;
    m_cursorOnActive = false;
}

// Reading into the temp buffer keeps the active record unchanged when the engine answers BOF, EOF
// or error.
bool TDataSet::fetchInto(TGetMode mode, bool doCheck) {
    TGetResult result;
    try {
        result = getRecord(*m_tempBuffer, mode, doCheck);
    } catch (...) {
        // The engine may have moved its cursor before failing, so the next relative fetch must
        // re-position it.
        m_cursorOnActive = false;
        throw;
    }
    if (result != TGetResult::grOK) {
        m_cursorOnActive = false;
        return false;
    }
    std::swap(m_activeBuffer, m_tempBuffer);
    m_hasRecord = true;
    m_bof = false;
    m_eof = false;
    m_cursorOnActive = true;
    return true;
}

bool TDataSet::fetchActive(TGetMode mode) {
    // With no record there is nothing to re-position to; the fetch starts wherever the engine's
    // cursor stands.
    if (!m_cursorOnActive && m_hasRecord)
        updateCursorPos();
    return fetchInto(mode, true);
}

void TDataSet::updateCursorPos() {
    // An empty browse buffer holds no record whose bookmark flag could be read.
    if (!m_activeBuffer || (m_state == TDataSetState::dsBrowse && !m_hasRecord))
        return;
    switch (getBookmarkFlag(*m_activeBuffer)) {
    case TBookmarkFlag::bfBOF:
        internalFirst();
        break;
    case TBookmarkFlag::bfEOF:
        internalLast();
        break;
    default:
        internalSetToRecord(*m_activeBuffer);
        break;
    }
    m_cursorOnActive = true;
}

void TDataSet::resyncAroundCursor() {
    // doCheck is false, so an engine error counts as a miss: a record that vanished falls back to
    // a neighbour, else the dataset shows empty.
    if (!fetchInto(TGetMode::gmCurrent, false) && !fetchInto(TGetMode::gmNext, false) &&
        !fetchInto(TGetMode::gmPrior, false))
        clearBuffers();
    dataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::resync() {
    checkActive();
    resyncAroundCursor();
}

void TDataSet::first() {
    checkBrowseMode();
    fireEvent(m_beforeScroll);
    clearBuffers();
    try {
        internalFirst();
        fetchInto(TGetMode::gmNext, true);
    } catch (...) {
        m_bof = true;
        dataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    // fetchInto cleared m_bof, so it is set again; eof() stays true only when no record was found.
    m_bof = true;
    dataEvent(TDataEvent::deDataSetChange);
    fireEvent(m_afterScroll);
}

void TDataSet::last() {
    checkBrowseMode();
    fireEvent(m_beforeScroll);
    clearBuffers();
    try {
        internalLast();
        fetchInto(TGetMode::gmPrior, true);
    } catch (...) {
        m_eof = true;
        dataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    m_eof = true;
    dataEvent(TDataEvent::deDataSetChange);
    fireEvent(m_afterScroll);
}

void TDataSet::next() {
    moveBy(1);
}

void TDataSet::prior() {
    moveBy(-1);
}

int TDataSet::moveBy(int distance) {
    checkBrowseMode();
    fireEvent(m_beforeScroll);
    int moved = 0;
    // Moving toward an end already reached fetches nothing, returns 0 and fires no AfterScroll.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = false;
        m_eof = false;
        try {
            // Example: moveBy(3) with two records after the active one: two fetches succeed, the
            // third fails, m_eof becomes true, and 2 is returned and sent with deDataSetScroll.
            for (; distance > 0; --distance, ++moved) {
                if (!fetchActive(TGetMode::gmNext)) {
                    m_eof = true;
                    break;
                }
            }
            for (; distance < 0; ++distance, --moved) {
                if (!fetchActive(TGetMode::gmPrior)) {
                    m_bof = true;
                    break;
                }
            }
        } catch (...) {
            // The scroll is reported even on failure, so controls follow the records already
            // passed.
            dataEvent(TDataEvent::deDataSetScroll, reinterpret_cast<void*>(intptr_t(moved)));
            throw;
        }
        dataEvent(TDataEvent::deDataSetScroll, reinterpret_cast<void*>(intptr_t(moved)));
        fireEvent(m_afterScroll);
    }
    return moved;
}

bool TDataSet::isEmpty() const {
    // A record being inserted counts as content even when the table has no rows.
    return !m_hasRecord && m_state != TDataSetState::dsInsert;
}

int TDataSet::recordCount() const {
    return getRecordCount();
}

int TDataSet::recNo() const {
    checkActive();
    return getRecNo();
}

void TDataSet::setRecNo(int recNo) {
    checkBrowseMode();
    const int count = getRecordCount();
    // A count of -1 means unknown, so only negative numbers are refused then; a refused number is
    // ignored without raising or scroll events.
    if (recNo < 0 || (count >= 0 && recNo >= count))
        return;
    fireEvent(m_beforeScroll);
    internalSetRecNo(recNo);
    resyncAroundCursor();
    fireEvent(m_afterScroll);
}

TBookmark TDataSet::getBookmark() const {
    // Edited, inserted and BOF/EOF records have no engine position to return to.
    if (m_state == TDataSetState::dsInactive || !m_hasRecord || isEditState(m_state) ||
        getBookmarkFlag(*m_activeBuffer) != TBookmarkFlag::bfCurrent)
        return std::nullopt;
    return getBookmarkData(*m_activeBuffer);
}

void TDataSet::gotoBookmark(const TBookmark& bookmark) {
    // A null bookmark is ignored before any pending edit is posted or cancelled.
    if (!bookmark)
        return;
    checkBrowseMode();
    fireEvent(m_beforeScroll);
    internalGotoBookmark(bookmark);
    const bool found = fetchInto(TGetMode::gmCurrent, true);
    if (!found) {
        clearBuffers();
        dataEvent(TDataEvent::deDataSetChange);
        throw EDatabaseError("Record not found");
    }
    dataEvent(TDataEvent::deDataSetChange);
    fireEvent(m_afterScroll);
}

bool TDataSet::locate(const std::string& keyFields,
                      const std::vector<std::optional<FieldValue>>& keyValues,
                      const TLocateOptions& options) {
    checkBrowseMode();
    fireEvent(m_beforeScroll);
    // On a miss BeforeScroll has fired, but the active record and cursor state are left as they
    // were.
    if (!locateRecord(keyFields, keyValues, options))
        return false;
    resyncAroundCursor();
    fireEvent(m_afterScroll);
    return true;
}
