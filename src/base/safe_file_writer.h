#pragma once

#include "base/file_error.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A file written safely: the bytes go to a temporary file ".<name>.XXXXXX"
// in the target's directory (the same file system, so the final rename is
// atomic), and commit() syncs it to disk and renames it over the target.
// Until then the target is untouched; a writer destroyed without commit(),
// or one whose write failed, removes its temporary file.
//
// The committed file keeps the permission bits of the file it replaces, or
// gets 0666 less the umask when the target is new. It also keeps the
// replaced file's owner and group when the process may give them (root may;
// another user keeps a group it belongs to, and otherwise the new file is
// its own). A target that is a symbolic link stays one: the file it points
// to is replaced.
//
// A file that replaces an existing one is always on the disk before the
// rename, so that a crash or power loss right after it leaves either the old
// or the new file, never an empty one.
//
// Errors throw SafeFileError, which names the target as given, the stage
// that failed and the errno; callers translate it into their own messages.
//
// Not thread-safe; one writer per target at a time.

// What a writer could not do.
class SafeFileError : public FileError {
public:
    enum class Stage {
        Open,    // the existing target cannot be written (a directory, no
                 // write permission with refuseReadOnlyTarget, a device
                 // that cannot be opened)
        Create,  // the temporary file (or a missing directory) cannot be made
        Write,   // a write, flush, sync or close failed (disk full, ...)
        Replace, // the rename over the target failed
    };

    SafeFileError(Stage stage, std::string target, int errorNumber);

    Stage stage() const { return m_stage; }
    // The target's name as the writer was given it.
    const std::string& target() const { return m_target; }
    // The errno of the failure.
    int errorNumber() const { return m_errorNumber; }

private:
    Stage m_stage;
    std::string m_target;
    int m_errorNumber;
};

// What a caller asks of the writer beyond the defaults.
struct SafeFileOptions {
    // Missing directories of the target's path are created first.
    bool createDirectories = false;
    // An existing target without write permission is refused (Stage::Open)
    // instead of being replaced.
    bool refuseReadOnlyTarget = false;
    // An existing target that is not a regular file (a device, a pipe)
    // cannot be replaced by a rename: it is opened and written directly,
    // and tempPath() stays empty. Without this option it is replaced.
    bool writeDevicesInPlace = false;
    // write() collects up to this many bytes before it passes them to the
    // file; 0 writes through at once.
    std::size_t bufferSize = 0;
    // commit() waits until a new target is on the disk before it gives it
    // its name. Streamed exports turn this off: a crash then loses at worst
    // a file that did not exist before. A file that replaces an existing one
    // is synced whatever this says (an empty target where the old file was
    // would lose data).
    bool syncBeforeRename = true;
};

class SafeFileWriter {
public:
    // Creates the temporary file. Throws SafeFileError (Open or Create).
    explicit SafeFileWriter(std::string target, SafeFileOptions options = {});
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    // The name as given, the file that commit() replaces (where a link
    // points), and the temporary file (empty when writing in place).
    const std::string& target() const { return m_target; }
    const std::string& finalPath() const { return m_finalPath; }
    const std::string& tempPath() const { return m_tempPath; }

    // The open descriptor of the file being written; -1 once released,
    // committed or failed. For writers that seek (pwrite).
    int descriptor() const { return m_fd; }

    // Appends bytes. A failure throws Stage::Write and removes the temporary
    // file. REQUIRES: not committed, not released.
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

    // Flushes and closes the descriptor so that another library may write
    // the temporary file by its path (it may even replace it). Throws
    // Stage::Write when the close fails.
    void releaseDescriptor();

    // True when commit() syncs the file before the rename: asked for, or an
    // existing file is replaced.
    bool syncsBeforeRename() const { return m_syncBeforeRename || m_replacesFile; }

    // Flushes, syncs to disk (see syncsBeforeRename), gives the file the
    // replaced file's owner and group and its permission bits, and renames
    // it over the target. Throws Stage::Write or Stage::Replace and
    // leaves the target as it was. REQUIRES: called at most once.
    void commit();

private:
    void flush();
    void writeThrough(const char* data, std::size_t size);
    void keepOwner() noexcept;
    // Removes the temporary file, then throws.
    [[noreturn]] void fail(SafeFileError::Stage stage, int errorNumber);
    void discard() noexcept;

    std::string m_target;
    std::string m_finalPath;
    std::string m_tempPath;
    unsigned m_mode = 0;         // permission bits of the committed file
    bool m_replacesFile = false; // an existing regular file is replaced
    unsigned m_owner = 0;        // the replaced file's owner and group
    unsigned m_group = 0;
    int m_fd = -1;
    std::size_t m_bufferSize = 0;
    bool m_syncBeforeRename = true;
    std::string m_buffer;
    bool m_committed = false;
};
