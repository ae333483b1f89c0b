/*
 * Connects one dataset to the controls that show it. The dataset calls TDataSource::dataEvent,
 * which keeps its own copy of the dataset state, forwards each event to every registered TDataLink
 * and then to OnDataChange. Each link turns events into virtual notifications, and only while its
 * source is active. deUpdateState is the exception: it compares the active and editing flags with
 * the last values seen, so activeChanged and editingChanged fire once per change. Link and source
 * point at each other, so each side unregisters itself in its destructor.
 */
#include "db/data_source.h"

#include "db/data_set.h"

#include <algorithm>
#include <cstdint>

// --- TDataLink -------------------------------------------------------------------

TDataLink::~TDataLink() {
    // Takes this link out of the source's list so the source never calls into a destroyed link; a
    // source destroyed first has already set m_dataSource to null.
    if (m_dataSource)
        m_dataSource->removeLink(this);
}

void TDataLink::setDataSource(TDataSource* dataSource) {
    if (dataSource == m_dataSource)
        return;
    // Leaves the old source before joining the new one. The closing deUpdateState also reports
    // deactivation when the link is detached with nullptr.
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = dataSource;
    if (m_dataSource)
        m_dataSource->addLink(this);
    // A link attached to an open dataset becomes active at once.
    dataEvent(TDataEvent::deUpdateState, nullptr);
}

TDataSet* TDataLink::dataSet() const {
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

bool TDataLink::active() const {
    // Reads the source's cached state, so a link sees a change only after updateState has run.
    return m_dataSource && m_dataSource->m_state != TDataSetState::dsInactive;
}

// deUpdateState is handled even while inactive, because it is how the link learns it became
// inactive. Editing counts only while active, so closing a dataset in edit mode reports both
// changes, activeChanged first.
void TDataLink::dataEvent(TDataEvent event, void* info) {
    if (event == TDataEvent::deUpdateState) {
        const bool nowActive = active();
        if (nowActive != m_wasActive) {
            m_wasActive = nowActive;
            activeChanged();
        }
        const bool nowEditing = nowActive && (m_dataSource->m_state == TDataSetState::dsEdit ||
                                              m_dataSource->m_state == TDataSetState::dsInsert);
        if (nowEditing != m_wasEditing) {
            m_wasEditing = nowEditing;
            editingChanged();
        }
        return;
    }
    if (!active())
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
        recordChanged(static_cast<TField*>(info));
        break;
    case TDataEvent::deRecordChange:
        recordChanged(nullptr);
        break;
    case TDataEvent::deDataSetChange:
        dataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        // The scroll distance travels inside the pointer value itself, not in memory it points to.
        dataSetScrolled(static_cast<int>(reinterpret_cast<intptr_t>(info)));
        break;
    case TDataEvent::deLayoutChange:
        layoutChanged();
        break;
    case TDataEvent::deUpdateRecord:
        updateData();
        break;
    default:
        break;
    }
}

// --- TDataSource -------------------------------------------------------------------

TDataSource::~TDataSource() {
    // Detach quietly: no handlers run while the source goes away.
    for (TDataLink* link : m_links)
        link->m_dataSource = nullptr;
    m_links.clear();
    if (m_dataSet)
        m_dataSet->unregisterDataSource(this);
}

void TDataSource::setDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->unregisterDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->registerDataSource(this);
    updateState();
}

void TDataSource::updateState() {
    const TDataSetState state = m_dataSet ? m_dataSet->state() : TDataSetState::dsInactive;
    if (state == m_state)
        return;
    const TDataSetState prior = m_state;
    m_state = state;
    // Iterates over a copy so that a handler which attaches or detaches links does not invalidate
    // the loop.
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links)
        link->dataEvent(TDataEvent::deUpdateState, nullptr);
    if (m_onStateChange)
        m_onStateChange(*this);
    // Controls attached to a dataset that has just opened show its data.
    if (prior == TDataSetState::dsInactive && m_onDataChange)
        m_onDataChange(*this, nullptr);
}

void TDataSource::dataEvent(TDataEvent event, void* info) {
    if (event == TDataEvent::deUpdateState) {
        updateState();
        return;
    }
    // Apart from state changes, events are dropped while inactive. deUpdateRecord and
    // deCheckBrowseMode reach links but never OnDataChange.
    if (m_state == TDataSetState::dsInactive)
        return;
    if (!m_links.empty()) {
        const std::vector<TDataLink*> links = m_links;
        for (TDataLink* link : links)
            link->dataEvent(event, info);
    }
    if (!m_onDataChange)
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
        m_onDataChange(*this, static_cast<TField*>(info));
        break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
        m_onDataChange(*this, nullptr);
        break;
    default:
        break;
    }
}

void TDataSource::addLink(TDataLink* link) {
    // A link already registered is ignored, so each link appears at most once and one removeLink
    // detaches it fully.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void TDataSource::removeLink(TDataLink* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}
