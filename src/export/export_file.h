#pragma once

#include "export/output/file_sink.h"
#include "export/output/output_sink.h"

#include <exception>
#include <memory>
#include <string>

// The target file of one export run, written while the rows are walked.
//
// The bytes go to the target in place when the caller has staged it, else to
// a temporary file beside the target that only commit() renames over it
// (FileSink::Placement). A run that does not commit (it failed, or it was
// abandoned by an exception) then leaves an existing target as it was.
//
// Errors of the file are kept, not raised, while the output is generated: a
// temporary file that cannot be created, or a write the disk refuses, makes
// every later write a no-op and is raised by commit(). So the file's errors
// surface where the exporters save their output (EOutputError
// "Cannot create file %s: %r", "Cannot open file %s: %r", %s the target's
// name, %r the system's reason), and a run that fails during generation never
// reports them.
//
// Single-threaded; one ExportFile per target at a time.
class ExportFile : public OutputSink {
public:
    explicit ExportFile(const std::string& fileName,
                        FileSink::Placement placement = FileSink::Placement::Staged);
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    ~ExportFile() override;

    void write(const char* data, std::size_t size) override;
    // Renames the temporary file over the target, or raises the first error
    // the file met. REQUIRES: called at most once.
    void commit();

    // The first error so far, or nullptr.
    std::exception_ptr error() const { return m_error; }

private:
    std::unique_ptr<FileSink> m_writer;
    std::exception_ptr m_error;
};
