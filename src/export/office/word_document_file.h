#pragma once

#include <cstdio>
#include <string>

// A file of the word processor written safely: the content goes to a
// temporary file ".<name>.XXXXXX" in the target's directory, which commit()
// renames over the target. Until then the target is untouched; a
// WordSaveFile destroyed without commit() removes its temporary file.
//
// A target that is a symbolic link stays one: the file it points to is
// replaced. The committed file keeps the permission bits of the file it replaces, or
// gets 0666 less the umask when the target is new. Errors throw
// WordDocumentError naming the target:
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

    const std::string& target() const { return m_target; }
    const std::string& tempPath() const { return m_tempPath; }

    // A buffered stream on the temporary file, for writers that stream.
    // Owned by this object. REQUIRES: not committed.
    std::FILE* stream();

    // Closes the stream and the descriptor so that another library may
    // write the temporary file by its path (libzip replaces it).
    void releaseFile();

    // Flushes, syncs to disk and renames the temporary file over the
    // target. Throws on failure (the temporary file is then removed by the
    // destructor, the target is unchanged).
    void commit();

    // Raises "Cannot write file ..." with the given errno.
    [[noreturn]] void throwWriteError(int error) const;

private:
    std::string m_target;    // as given; named in error messages
    std::string m_finalPath; // the file replaced: the target, or where its link points
    std::string m_tempPath;
    int m_fd = -1;
    std::FILE* m_stream = nullptr;
    bool m_committed = false;
};
