#include "db/data_set.h"
#include "db/data_source.h"

#include <algorithm>

// Notifications to the data sources of a dataset, and suspending them while
// the attached controls are disabled.

namespace {

bool isEditState(TDataSetState state) {
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

} // namespace

// --- Attached controls -------------------------------------------------------------

void TDataSet::disableControls() {
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = TDataEvent::deDataSetChange;
    }
    ++m_disableCount;
}

void TDataSet::enableControls() {
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        dataEvent(TDataEvent::deUpdateState);
    if (m_disableState != TDataSetState::dsInactive && m_state != TDataSetState::dsInactive)
        dataEvent(m_enableEvent);
}

void TDataSet::dataEvent(TDataEvent event, void* info) {
    // Kept small: the import sends about twenty events per record while the
    // controls are disabled, and each must cost next to nothing then.
    if (event == TDataEvent::deFieldChange && info)
        fieldChanged(static_cast<const TField*>(info));
    if (m_disableCount == 0) {
        if (!m_dataSources.empty())
            notifyDataSources(event, info);
    } else if (event == TDataEvent::deLayoutChange ||
               (event == TDataEvent::deUpdateState && m_state == TDataSetState::dsInactive)) {
        m_enableEvent = TDataEvent::deLayoutChange;
    }
}

void TDataSet::fieldChanged(const TField* field) {
    if (field->fieldKind() != TFieldKind::fkData &&
        field->fieldKind() != TFieldKind::fkInternalCalc)
        return;
    m_modified = true;
    // Calculated fields follow the data fields they are computed from.
    if (m_hasCalcFields && m_autoCalcFields && isEditState(m_state))
        getCalcFields(*m_activeBuffer);
}

void TDataSet::notifyDataSources(TDataEvent event, void* info) {
    // A source may detach itself while it is notified.
    for (size_t i = 0; i < m_dataSources.size(); ++i)
        m_dataSources[i]->dataEvent(event, info);
}

void TDataSet::registerDataSource(TDataSource* source) {
    if (std::find(m_dataSources.begin(), m_dataSources.end(), source) == m_dataSources.end())
        m_dataSources.push_back(source);
}

void TDataSet::unregisterDataSource(TDataSource* source) {
    m_dataSources.erase(std::remove(m_dataSources.begin(), m_dataSources.end(), source),
                        m_dataSources.end());
}
