#pragma once

#include "base/file_error.h"

#include <stdexcept>
#include <string>
#include <sys/types.h>

// The target file of an export, written under a stand-in name in the
// folder of the file it replaces and moved over that file only after the
// export succeeded. An exporter may record an error and still save what it
// built, and a stopped export has written only some of the rows; through the
// stand-in such a run leaves the target as it was. Every export of the
// program goes through one (PriceListSession::stageExport), and this is the
// only place where an export is staged: the writers write the file they are
// given.
//
//   target                        written to                commit()
//   missing or a regular file     <dir>/.trelm-viewer-<host>-<pid>-<n><ext>
//                                                           sync, rename over the
//                                                           target, keeping an
//                                                           existing target's
//                                                           owner and mode
//   a symbolic link (also a       as above, in the folder of the file the link
//   chain of links, also one      names; that file is created or replaced, the
//   whose file does not exist)    link stays a link. A link whose file cannot
//                                 be created there is refused with the reason.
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
// document servers pick the file format by the name they save to; <n> counts
// up past names in use. The constructor creates the stand-in (empty) and
// holds an exclusive lock (flock) on it until it is renamed or removed, which
// tells the clean-up of other exports that it is alive (staging_cleanup.h).
// The stand-in is removed by discard() and the destructor unless committed,
// by the handler of SIGINT, SIGTERM and SIGHUP, and, when the process died
// otherwise, by the next staged export into the same folder.
//
// Single-threaded; the object owns the stand-in file.
class StagedTarget {
public:
    // What the format can write to.
    enum class Output {
        Streams,   // a byte stream: a device, FIFO or socket is written in place
        WholeFile, // a file saved as a whole: only regular files
    };

    // Checks the target and its directory and creates the stand-in.
    // Raises StagedTargetError "Cannot create file <target>: <reason>" (with
    // " (a link to <file>)" after the target when it is a link) for a
    // directory ("Is a directory"), a write-protected file, a directory that
    // is missing or may not be written, a link whose file cannot be made, or
    // a target that is not a regular file when `output` is WholeFile.
    // `writeExtension`, when given, is the stand-in's extension in place of
    // the target's.
    explicit StagedTarget(std::string target, Output output = Output::Streams,
                          const std::string& writeExtension = {});
    ~StagedTarget();
    StagedTarget(const StagedTarget&) = delete;
    StagedTarget& operator=(const StagedTarget&) = delete;

    const std::string& target() const { return m_target; }
    // The name the exporter writes to.
    const std::string& writeName() const { return m_writeName; }
    bool isDirect() const { return m_writeName == m_physicalTarget; }

    // Syncs the finished stand-in to the disk (when it replaces a file, or
    // the format saves whole files) and moves it over the target. Raises
    // StagedTargetError "Cannot write file <target>: <reason>"; the
    // stand-in is then removed.
    void commit();
    // Removes the stand-in; the target stays as it was. The destructor does
    // the same unless committed.
    void discard();

    // `message` with every occurrence of the stand-in's name replaced by the
    // target's name, so that an exporter's error names the user's file.
    std::string describe(std::string message) const;

private:
    // Finds the file that `m_target` names, following links.
    void resolveLinks();
    // Raises StagedTargetError "Cannot create file <target>: <reason>".
    [[noreturn]] void refuseWith(const std::string& reason) const;
    // Creates and locks the stand-in. Raises StagedTargetError.
    void createStandIn(const std::string& extension);
    // Owner, group and mode of the existing target for the stand-in.
    void takeOverTheTarget() const;
    // Closes the stand-in's descriptor, which ends its lock.
    void release();

    std::string m_target;         // as given
    std::string m_physicalTarget; // symbolic links resolved
    std::string m_writeName;
    int m_fd = -1;             // the stand-in, locked while it lives
    bool m_syncAlways = false; // a whole-file format: synced also when new
    bool m_targetExists = false;
    mode_t m_targetMode = 0;
    uid_t m_targetOwner = 0;
    gid_t m_targetGroup = 0;
    bool m_finished = false; // committed or discarded
    int m_cleanupSlot = -1;  // see staging_cleanup.h
};

// A target refused or not replaced; file() is the target as given.
class StagedTargetError : public FileError {
public:
    explicit StagedTargetError(const std::string& message, std::string file = {},
                               std::string reason = {})
        : FileError(message, std::move(file), std::move(reason)) {}
};
