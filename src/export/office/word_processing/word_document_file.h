#pragma once

#include <cstdio>
#include <string>

// The file the word processor saves a document to, written in place: the
// file is created or truncated and the writers stream into it. The session
// hands the servers a stand-in name that it moves over the user's file only
// when the export is complete (session/staged_target.h), so the file is not
// staged a second time here.
//
// Errors throw WordDocumentError (a FileError naming the file and the
// system's reason):
//   Cannot create file <file>: <reason>
//   Cannot write file <file>: <reason>
class WordOutputFile {
public:
    // Opens the file. Throws when it cannot be created (no such directory,
    // no permission, ...).
    explicit WordOutputFile(std::string target);
    ~WordOutputFile();
    WordOutputFile(const WordOutputFile&) = delete;
    WordOutputFile& operator=(const WordOutputFile&) = delete;

    const std::string& target() const { return m_target; }

    // A buffered stream on the file. Owned by this object.
    // REQUIRES: not committed.
    std::FILE* stream();

    // Flushes and closes the file. Throws when its data could not be written.
    void commit();

    // Raises "Cannot write file ..." with the given errno.
    [[noreturn]] void throwWriteError(int error) const;

private:
    std::string m_target;
    std::FILE* m_stream = nullptr;
};
