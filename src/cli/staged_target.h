#pragma once

#include <stdexcept>
#include <string>
#include <sys/types.h>

// The target file of a batch export, written under a stand-in name in the
// target's directory and moved over the target only after the export
// succeeded. An exporter may record an error and still save what it built;
// through the stand-in such a run leaves the target as it was.
//
//   target                        written to                commit()
//   missing or a regular file     <dir>/.trelm-viewer-<pid>-<n><ext>
//                                                           rename over the target,
//                                                           keeping an existing
//                                                           target's permissions
//   a symbolic link               as above, in the directory of the file the
//                                 link points to, renamed over that file
//   a FIFO or device ("/dev/stdout")
//                                 the target itself         nothing (a stream
//                                                           cannot be taken back)
//   a directory, or a file that   refused by the constructor
//   may not be written
//
// <ext> is the target's extension (".xlsx"), or the one given, since the
// document servers pick the file format by the name they save to; <n> counts up past names in use.
// The stand-in is removed by the destructor unless committed.
//
// Single-threaded; the object owns the stand-in file.
class StagedTarget {
public:
    // Raises StagedTargetError "cannot write <target>: <reason>" for a
    // directory ("Is a directory") or a write-protected file.
    explicit StagedTarget(std::string target, const std::string& writeExtension = {});
    ~StagedTarget();
    StagedTarget(const StagedTarget&) = delete;
    StagedTarget& operator=(const StagedTarget&) = delete;

    const std::string& target() const { return m_target; }
    // The name the exporter writes to.
    const std::string& writeName() const { return m_writeName; }
    bool isDirect() const { return m_writeName == m_physicalTarget; }

    // Moves the finished stand-in over the target. Raises StagedTargetError
    // "cannot write <target>: <reason>"; the stand-in is then removed.
    void commit();

    // `message` with every occurrence of the stand-in's name replaced by the
    // target's name, so that an exporter's error names the user's file.
    std::string describe(std::string message) const;

private:
    std::string m_target;         // as given
    std::string m_physicalTarget; // symbolic links resolved
    std::string m_writeName;
    bool m_targetExists = false;
    mode_t m_targetMode = 0;
    bool m_committed = false;
};

class StagedTargetError : public std::runtime_error {
public:
    explicit StagedTargetError(const std::string& message)
        : std::runtime_error(message) {}
};
