#pragma once

#include "db/data_set.h"

#include <functional>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

// What a dataset tells its attached controls.
enum class TDataEvent {
    deFieldChange,   // info: the TField* that changed
    deRecordChange,  // the current record's values changed
    deDataSetChange, // anything may have changed: redisplay everything
    deDataSetScroll, // the current record moved; info: distance
    deLayoutChange,  // fields or columns changed
    deUpdateRecord,  // controls should write pending edits into the fields
    deUpdateState,   // the dataset's state changed
    deCheckBrowseMode,
};

// A link from a control (grid, status display, exporter) to a data source.
// Override the notifications of interest. A link is owned by its control;
// it detaches itself from the data source when destroyed.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TDataSource* dataSource);
    TDataSet* dataSet() const;
    // True while the dataset is open.
    bool active() const;

protected:
    virtual void activeChanged() {}
    virtual void dataSetChanged() {}
    virtual void dataSetScrolled(int distance) { dataSetChanged(); }
    virtual void recordChanged(TField* field) {}
    virtual void editingChanged() {}
    virtual void layoutChanged() { dataSetChanged(); }
    virtual void updateData() {}

private:
    friend class TDataSource;
    void dataEvent(TDataEvent event, void* info);
    TDataSource* m_dataSource = nullptr;
    bool m_wasActive = false;
    bool m_wasEditing = false;
};

// The link between one dataset and the controls that show it. Not owning.
// OnDataChange fires after every field change, record change, dataset change,
// scroll and layout change while the dataset is open and its controls are
// not suspended (TDataSet::disableControls); its field argument is the
// changed field for a field change and nullptr otherwise. It also fires once
// when the dataset becomes open (after OnStateChange), so that attached
// displays show the first record.
class TDataSource {
public:
    using DataChangeEvent = std::function<void(TDataSource& sender, TField* field)>;
    using NotifyEvent = std::function<void(TDataSource& sender)>;

    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet);
    // Whether typing in an attached control may start an edit of the dataset.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }

    void setOnDataChange(DataChangeEvent handler) { m_onDataChange = std::move(handler); }
    void setOnStateChange(NotifyEvent handler) { m_onStateChange = std::move(handler); }

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(TDataEvent event, void* info);
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);
    // Follows the dataset's state; tells links and OnStateChange when it
    // changes, and OnDataChange when the dataset becomes active.
    void updateState();

    TDataSet* m_dataSet = nullptr;
    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_autoEdit = true;
    std::vector<TDataLink*> m_links;
    DataChangeEvent m_onDataChange;
    NotifyEvent m_onStateChange;
};
