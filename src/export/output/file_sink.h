#pragma once

#include "base/safe_file_writer.h"
#include "export/output/output_sink.h"

#include <memory>
#include <string>

// An OutputSink on a file. Placement::InPlace writes the file it is given:
// a regular file is created or truncated, a device or a pipe is opened and
// written as it is; the caller keeps the old file until the export is
// complete (the session stages every export's target, staged_target.h).
// Placement::Staged writes a regular file through SafeFileWriter instead: a
// temporary file beside it that commit() renames over it, so that a sink
// destroyed without commit() leaves an existing file as it was.
//
// A FIFO without a reader fails at once instead of waiting for one.
//
// Errors (EOutputError, %s the file name as given, %r the system's reason,
// strerror's text of the errno, e.g. "No space left on device"):
//   the file exists but cannot be opened (a directory, no permission)
//                                                     "Cannot open file %s: %r"
//   the file cannot be created (no folder, ...)       "Cannot create file %s: %r"
//   a write or the close fails (disk full, ...)       "Cannot write file %s: %r"
//
// Not thread-safe; one sink per file at a time.
class FileSink : public OutputSink {
public:
    enum class Placement { InPlace, Staged };

    // Opens the file. Throws EOutputError as listed above.
    explicit FileSink(std::string fileName, Placement placement = Placement::InPlace);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const char* data, std::size_t size) override;
    // Closes the file; a close that fails raises.
    // REQUIRES: no earlier commit() and no failed write.
    void commit();

    const std::string& fileName() const { return m_fileName; }

private:
    [[noreturn]] void fail(int errorNumber);

    std::string m_fileName;
    int m_fd = -1;
    std::unique_ptr<SafeFileWriter> m_staged; // Placement::Staged
};
