#pragma once

#include <string>
#include <sys/types.h>

// Cleaning up the stand-ins of staged exports (staged_target.h) when an
// export does not end normally.
//
// Names, in the target's directory:
//   .trelm-viewer-<pid>-<n><ext>           the stand-in of process <pid>
//   ..trelm-viewer-<pid>-<n><ext>.XXXXXX   a writer's temporary file beside
//                                          it (safe_file_writer.h names its
//                                          temporary ".<name>.XXXXXX")
//
//   SIGINT, SIGTERM, SIGHUP  the handler removes every name of this process
//                            in the directories registered now, restores the
//                            signal's default action and raises it again, so
//                            the process ends as it would have (status
//                            128 + signal in the shell). A signal that was
//                            ignored when the first stand-in was registered
//                            (nohup) stays ignored; one with another handler
//                            keeps it.
//   SIGKILL, a crash         nothing can run; the next staged export into the
//                            same directory removes the names whose process
//                            is gone (removeStaleStagedFiles).

// The beginning of every stand-in's name.
inline constexpr const char* kStagedNamePrefix = ".trelm-viewer-";

// ".trelm-viewer-<pid>-": the beginning of the stand-ins of process `pid`.
std::string stagedNamePrefix(pid_t pid);

// Registers `directory` ("" for the current one) as holding a stand-in of
// this process, and installs the signal handlers at the first call. Returns
// the registration, or -1 when too many are open at once (that stand-in is
// then cleaned by its owner only). Threads: any; the handler may run during
// the call.
int registerStagingDirectory(const std::string& directory);
// Ends a registration of registerStagingDirectory(); -1 is ignored.
void unregisterStagingDirectory(int registration);

// Removes in `directory` the files whose names begin with `prefix` (the
// writers' temporaries of one stand-in: "." + its name + "."). Errors are
// ignored.
void removeFilesBeginningWith(const std::string& directory, const std::string& prefix);

// Removes in `directory` the stand-ins and temporaries of processes that no
// longer run (the pid in the name names no process). Those of running
// processes, this one included, stay. Errors are ignored.
void removeStaleStagedFiles(const std::string& directory);
