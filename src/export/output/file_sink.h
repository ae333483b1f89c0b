#pragma once

#include "base/safe_file_writer.h"
#include "export/output/output_sink.h"

#include <string>

// An OutputSink on a file written safely (SafeFileWriter): the target changes
// only when commit() renames the complete temporary file over it; destroying
// the sink without a commit, or a failed write, leaves an existing target as
// it was.
//
// An existing target without write permission is refused, and one that is
// not a regular file (a device, a pipe) is written directly.
//
// Errors (EOutputError, %s the file name as given, %r the system's reason,
// strerror's text of the errno, e.g. "No space left on device"):
//   the target exists and is a directory or not writable   "Cannot open file %s: %r"
//   the temporary file cannot be created                    "Cannot create file %s: %r"
//   a write, the close or the rename fails (disk full, ...) "Cannot create file %s: %r"
//
// Not thread-safe; one sink per target at a time.
class FileSink : public OutputSink {
public:
    // Opens the temporary file. Throws EOutputError as listed above.
    explicit FileSink(std::string fileName);

    void write(const char* data, std::size_t size) override;
    // Renames the temporary file over the target.
    // REQUIRES: no earlier commit() and no failed write.
    void commit();

    const std::string& fileName() const { return m_file.target(); }

private:
    SafeFileWriter m_file;
};
