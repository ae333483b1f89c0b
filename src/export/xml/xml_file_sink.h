#pragma once

#include "base/safe_file_writer.h"
#include "export/xml/xml_output.h"

#include <string>

// An XmlSink on a file written safely (SafeFileWriter): the target changes
// only when commit() renames the complete temporary file over it; destroying
// the sink without a commit, or a failed write, leaves an existing target as
// it was.
//
// An existing target without write permission is refused, and one that is
// not a regular file (a device, a pipe) is written directly.
//
// Errors (ESimpleXMLError, %s the file name as given):
//   the target exists and is a directory or not writable   "Cannot open file %s"
//   the temporary file cannot be created                    "Cannot create file %s"
//   a write, the close or the rename fails (disk full, ...) "Cannot create file %s"
//
// Not thread-safe; one sink per target at a time.
class XmlFileSink : public XmlSink {
public:
    // Opens the temporary file. Throws ESimpleXMLError as listed above.
    explicit XmlFileSink(std::string fileName);

    void write(const char* data, std::size_t size) override;
    // Syncs the temporary file and renames it over the target.
    // REQUIRES: no earlier commit() and no failed write.
    void commit();

    const std::string& fileName() const { return m_file.target(); }

private:
    SafeFileWriter m_file;
};
