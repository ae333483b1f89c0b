#pragma once

#include <cstdint>
#include <string>

// Where a long session operation (an import, an export) reports how far it
// got, and how the caller stops it. Qt-free: the window shows it in its
// progress window, the batch mode on the terminal, tests record it.
//
// Called on the thread that runs the operation, from inside it.
class SessionProgress {
public:
    virtual ~SessionProgress() = default;

    // `text`: what is being done ("Exporting to MS Excel...");
    // `position` of `max`: rows written of the table's rows for an export,
    // bytes read of the file's size for an import (max 0: unknown).
    // Returns false to stop the operation: an export then ends as Stopped
    // and writes nothing; an import keeps the rows read so far.
    virtual bool report(const std::string& text, std::uint64_t position, std::uint64_t max) = 0;
};
