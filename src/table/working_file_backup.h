#pragma once

#include <string>

// Rotating backup copies of the working file.
//
// The copies live in the folder "Backup" beside the file; slot n of the file
// "TD.csv" is "Backup/TD.csv.<n>.bak" for n in 0 .. count-1. The slots form a
// ring with one free slot after the newest copy:
//   - the copy goes to the first slot that does not exist, and the slot after
//     it (modulo count) is deleted so that it is free for the next copy;
//   - when every slot exists, the copy goes to slot 1 and slot 2 is deleted.
// A copy is taken of the file as it is, before the new save replaces it.

// The path of backup slot `slot` of `path` (see above). When `path` has no
// folder part, or its folder does not exist, the current directory stands
// for the folder.
std::string backupSlotPath(const std::string& path, int slot);

// MakeBackup: copies the file at `path` into its backup ring of `count` slots.
// Does nothing when no file exists at `path` or count < 1. Failures (a folder
// that cannot be made, a copy that fails) are ignored.
void makeBackup(const std::string& path, int count);
