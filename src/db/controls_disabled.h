#pragma once

#include "db/data_set.h"

#include <utility>

// Keeps a dataset's controls disabled for the life of the object: the
// constructor calls disableControls(), and enable() or, at the latest, the
// destructor calls the matching enableControls(), also when an exception
// leaves the scope. Nests like the calls themselves.
//
// enable() lets the errors of the notifications it sends propagate; the
// destructor, which may run while an exception unwinds, swallows them.
// REQUIRES: the dataset outlives the object. Not copyable.
class ControlsDisabled {
public:
    explicit ControlsDisabled(TDataSet& dataSet)
        : m_dataSet(&dataSet) {
        m_dataSet->disableControls();
    }
    ~ControlsDisabled() {
        try {
            enable();
        } catch (...) {
        }
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

    // Enables the controls now; the destructor then does nothing.
    void enable() {
        if (TDataSet* dataSet = std::exchange(m_dataSet, nullptr))
            dataSet->enableControls();
    }

private:
    TDataSet* m_dataSet;
};
