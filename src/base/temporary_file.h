#pragma once

#include <string>

// Files that hold data only while a process needs it (spools, scratch), as
// opposed to the files the user sees.

// The directory for such files: $TMPDIR when it names a directory, else
// "/tmp". Without a trailing '/'.
std::string temporaryDirectory();

// Creates a file for reading and writing in `directory` that has no name: it
// is gone when the descriptor is closed, however the process ends, and never
// shows in the directory. Where the file system cannot make a nameless file
// (O_TMPFILE), a file ".trelm-spool-XXXXXX" is created and unlinked at once.
// Returns the descriptor (close-on-exec), or -1 with errno set.
int openAnonymousFile(const std::string& directory);
