#pragma once

#include "export/xml/xml_output.h"

#include <string>

// Writes a file so that the target changes only when the whole content was
// written: the bytes go to a temporary file beside the target (same
// directory, so the final rename stays on one file system), and commit()
// renames it over the target. Destroying the writer without a commit, or a
// failed write, removes the temporary file and leaves an existing target as
// it was.
//
// Errors (ESimpleXMLError, %s the file name as given):
//   the target exists and is a directory or not writable   "Cannot open file %s"
//   the temporary file cannot be created                    "Cannot create file %s"
//   a write, the close or the rename fails (disk full, ...) "Cannot create file %s"
//
// The new file gets the mode of the file it replaces, or 0666 less the
// umask when there was none. A target that is a symbolic link is resolved:
// the file it points to is replaced, the link stays. An existing target that
// is not a regular file (a device, a pipe) cannot be replaced by a rename and
// is written directly.
//
// Not thread-safe; one writer per target at a time.
class SafeFileWriter : public XmlSink {
public:
    // Opens the temporary file. Throws ESimpleXMLError as listed above.
    explicit SafeFileWriter(std::string fileName);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter() override;

    void write(const char* data, std::size_t size) override;
    // Closes the temporary file and renames it over the target.
    // REQUIRES: no earlier commit() and no failed write.
    void commit();

    const std::string& fileName() const { return m_fileName; }

private:
    [[noreturn]] void fail();
    void discard() noexcept;

    std::string m_fileName;
    std::string m_targetPath; // the file to replace (the link's target for a symbolic link)
    std::string m_tempPath;   // empty when writing the target directly
    int m_fd = -1;
    bool m_committed = false;
};
