#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// An export must never write over a file it reads: exporting a price list
// over itself would leave the user with the export and without the list.

// Which file a name stands for: the device it lies on and its inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// Whether two identities are one file: the same inode on the same device
// (inode numbers repeat across devices).
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// Raises StagedTargetError "Cannot create file <target>: it is the price
// list <input>" when `target` names the same file as one of `inputs` (also
// through symbolic and hard links). Names that do not exist are not
// compared. Called before any work is done.
void refuseTargetThatIsAnInput(const std::string& target, const std::vector<std::string>& inputs);
