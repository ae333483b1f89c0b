#pragma once

#include <string>
#include <vector>

// An export must never write over a file it reads: exporting a price list
// over itself would leave the user with the export and without the list.
//
// Raises StagedTargetError "cannot write <target>: it is the price list
// <input>" when `target` names the same file as one of `inputs` (same device
// and inode, also through symbolic and hard links). Names that do not exist
// are not compared. Called before any work is done.
void refuseTargetThatIsAnInput(const std::string& target, const std::vector<std::string>& inputs);
