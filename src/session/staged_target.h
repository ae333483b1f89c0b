#pragma once

#include <stdexcept>
#include <string>
#include <sys/types.h>

// The target file of an export, written under a stand-in name in the
// target's directory and moved over the target only after the export
// succeeded. An exporter may record an error and still save what it built,
// and a stopped export has written only some of the rows; through the
// stand-in such a run leaves the target as it was. Every export of the
// program goes through one (see price_list_session.h).
//
//   target                        written to                commit()
//   missing or a regular file     <dir>/.trelm-viewer-<pid>-<n><ext>
//                                                           rename over the target,
//                                                           keeping an existing
//                                                           target's permissions
//   a symbolic link               as above, in the directory of the file the
//                                 link points to, renamed over that file
//   a FIFO, socket or device      the target itself, when   nothing (a stream
//   ("/dev/stdout")               the format streams        cannot be taken back)
//                                 (CSV, HTML, XML); refused
//                                 otherwise: it is never
//                                 replaced by a regular file
//   a directory, a file that may  refused by the constructor
//   not be written, a missing or
//   unwritable directory
//
// <ext> is the target's extension (".xlsx"), or the one given, since the
// document servers pick the file format by the name they save to; <n> counts up past names in use.
// The stand-in, and the temporary files the writers make beside it
// ("..trelm-viewer-<pid>-<n><ext>.XXXXXX"), are removed by the destructor
// unless committed, by the handler of SIGINT, SIGTERM and SIGHUP
// (staging_cleanup.h), and, when the process died otherwise, by the next
// staged export into the same directory.
//
// Single-threaded; the object owns the stand-in file.
class StagedTarget {
public:
    // What the format can write to.
    enum class Output {
        Streams,   // a byte stream: a device, FIFO or socket is written in place
        WholeFile, // a file saved as a whole: only regular files
    };

    // Checks the target and its directory and picks the stand-in's name.
    // Raises StagedTargetError "cannot write <target>: <reason>" for a
    // directory ("Is a directory"), a write-protected file, a directory that
    // is missing or may not be written, or a target that is not a regular
    // file when `output` is WholeFile. `writeExtension`, when given, is the
    // stand-in's extension in place of the target's.
    explicit StagedTarget(std::string target, Output output = Output::Streams,
                          const std::string& writeExtension = {});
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
    // Removes the stand-in and what the writers left beside it; the target
    // stays as it was. The destructor does the same unless committed.
    void discard();

    // `message` with every occurrence of the stand-in's name replaced by the
    // target's name, so that an exporter's error names the user's file.
    std::string describe(std::string message) const;

private:
    // Owner, group, mode and a sync for the stand-in of an existing target.
    void takeOverTheTarget() const;

    std::string m_target;         // as given
    std::string m_physicalTarget; // symbolic links resolved
    std::string m_writeName;
    bool m_targetExists = false;
    mode_t m_targetMode = 0;
    uid_t m_targetOwner = 0;
    gid_t m_targetGroup = 0;
    bool m_finished = false; // committed or discarded
    int m_cleanupSlot = -1;  // see staging_cleanup.h
};

class StagedTargetError : public std::runtime_error {
public:
    explicit StagedTargetError(const std::string& message)
        : std::runtime_error(message) {}
};
