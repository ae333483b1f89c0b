#pragma once

#include "base/safe_file_writer.h"

#include <cstdio>
#include <string>

// A file of the word processor, written safely by SafeFileWriter: the
// content goes to a temporary file in the target's directory, which commit()
// renames over the target. Until then the target is untouched; a
// WordSaveFile destroyed without commit() removes its temporary file.
//
// Errors throw WordDocumentError naming the target:
//   Cannot create file "<target>". <reason>
//   Cannot write file "<target>". <reason>
//   Cannot replace file "<target>". <reason>
class WordSaveFile {
public:
    // Creates the temporary file. Throws when it cannot be created (no such
    // directory, no permission, ...).
    explicit WordSaveFile(std::string target);
    ~WordSaveFile();
    WordSaveFile(const WordSaveFile&) = delete;
    WordSaveFile& operator=(const WordSaveFile&) = delete;

    const std::string& target() const { return m_file.target(); }
    const std::string& tempPath() const { return m_file.tempPath(); }

    // A buffered stream on the temporary file, for writers that stream.
    // Owned by this object. REQUIRES: not committed, not released.
    std::FILE* stream();

    // Closes the stream and the descriptor so that another library may
    // write the temporary file by its path (libzip replaces it).
    void releaseFile();

    // Flushes, syncs to disk and renames the temporary file over the
    // target. Throws on failure (the target is unchanged).
    void commit();

    // Raises "Cannot write file ..." with the given errno.
    [[noreturn]] void throwWriteError(int error) const;

private:
    // Closes the stream; throws "Cannot write file ..." when its data could
    // not be written.
    void closeStream();

    SafeFileWriter m_file;
    std::FILE* m_stream = nullptr; // on a duplicate of the file's descriptor
};
