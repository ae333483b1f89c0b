#pragma once

#include <string>
#include <sys/types.h>

// Cleaning up the stand-ins of staged exports (staged_target.h) when an
// export does not end normally.
//
// A stand-in's name, in the folder of the file it replaces:
//   .trelm-viewer-<host>-<pid>-<n><ext>
// <host> is this machine's name (letters, digits, '.', '-' and '_' kept,
// anything else '_'), <pid> the process that made it. The process holds an
// exclusive lock (flock) on the stand-in from its creation until it is
// renamed or removed, so a live export is recognised by its lock also from
// another PID namespace (a container) or another machine on a shared
// folder.
//
//   SIGINT, SIGTERM, SIGHUP  the handler removes every stand-in of this
//                            process in the folders registered now, restores
//                            the signal's default action and raises it again,
//                            so the process ends as it would have (status
//                            128 + signal in the shell). A signal that was
//                            ignored when the first stand-in was registered
//                            (nohup) stays ignored; one with another handler
//                            keeps it.
//   SIGKILL, a crash         nothing can run; the next staged export into the
//                            same folder removes the stand-ins that no live
//                            export holds (removeStaleStagedFiles).

// The beginning of every stand-in's name.
inline constexpr const char* kStagedNamePrefix = ".trelm-viewer-";

// This machine's name as stand-in names carry it.
const std::string& stagingHostName();

// ".trelm-viewer-<host>-<pid>-": the beginning of the stand-ins of process
// `pid` on machine `host` (this machine by default).
std::string stagedNamePrefix(pid_t pid, const std::string& host = stagingHostName());

// Registers `directory` ("" for the current one) as holding a stand-in of
// this process, and installs the signal handlers at the first call. Returns
// the registration, or -1 when too many are open at once (that stand-in is
// then cleaned by its owner only). Threads: any; the handler may run during
// the call.
int registerStagingDirectory(const std::string& directory);
// Ends a registration of registerStagingDirectory(); -1 is ignored.
void unregisterStagingDirectory(int registration);

// Whether a process of that id may still run: kill(pid, 0) answers that it
// runs, or that this process may not signal it (EPERM: it runs under another
// user). Only "no such process" (ESRCH) counts as gone.
bool processMayRun(pid_t pid);

// Removes in `directory` the stand-ins that no live export holds: a name of
// this machine whose process no longer runs (processMayRun) and whose lock
// can be taken. Stand-ins of other machines, of running processes (this one
// included) and locked ones stay. Errors are ignored.
void removeStaleStagedFiles(const std::string& directory);
