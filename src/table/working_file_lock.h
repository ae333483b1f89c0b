#pragma once

#include <string>

// The lock that keeps two windows off one working file.
//
// Both would load the same file, and the first to close would write it and
// then delete it under the other. So a window takes the lock of its working
// file before its table opens and keeps it until the window ends; a second
// window that finds it taken works on a numbered file beside it instead:
//
//   working file      lock file (beside it)    taken by
//   <dir>/TD.csv      <dir>/.TD.csv.lock       the first window
//   <dir>/TD-2.csv    <dir>/.TD-2.csv.lock     a second one, while the first runs
//   <dir>/TD-3.csv    ...                      up to TD-<kMaxNumber>.csv
//
// The lock is flock(LOCK_EX) on the lock file, not on the working file: a
// save replaces the working file by a rename and a close deletes it, so a
// lock on it would be lost. The kernel drops the lock when the process
// ends, however it ends; a lock file left by a crashed process is taken over
// as it stands. release() (and the destructor) deletes the lock file while
// still holding the lock, and a taker checks after locking that the name
// still leads to the file it locked, so a file deleted meanwhile is never
// taken for a lock.
//
// When no lock can be had (no lock file can be made: a read-only or missing
// directory; or every numbered name is taken), the lock is not held and
// path() is the name as given: the window works as it did without locks.
//
// Not thread-safe; one object per window. Movable, not copyable.
class WorkingFileLock {
public:
    static constexpr int kMaxNumber = 99;

    // Takes the lock of `path`, or of the first numbered name beside it whose
    // lock is free. A lock held by this same process through another object
    // counts as taken.
    static WorkingFileLock acquire(const std::string& path);

    WorkingFileLock() = default;
    WorkingFileLock(WorkingFileLock&& other) noexcept;
    WorkingFileLock& operator=(WorkingFileLock&& other) noexcept;
    WorkingFileLock(const WorkingFileLock&) = delete;
    WorkingFileLock& operator=(const WorkingFileLock&) = delete;
    ~WorkingFileLock();

    // The working file to use.
    const std::string& path() const { return m_path; }
    // The name acquire() was given (path() when number() is 1).
    const std::string& requestedPath() const { return m_requestedPath; }
    // 1 for the name as given, 2 and up for a numbered name.
    int number() const { return m_number; }
    bool held() const { return m_fd >= 0; }
    // The lock file, or "" when not held.
    const std::string& lockPath() const { return m_lockPath; }

    // Deletes the lock file and lets the lock go. Does nothing when not held.
    void release() noexcept;

private:
    std::string m_requestedPath;
    std::string m_path;
    std::string m_lockPath;
    int m_number = 1;
    int m_fd = -1;
};

// The numbered name beside `path`: "dir/TD.csv", 3 -> "dir/TD-3.csv" (the
// number goes before the last extension, or at the end without one); number
// 1 gives `path` unchanged.
std::string numberedWorkingFile(const std::string& path, int number);
