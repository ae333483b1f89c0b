#include "session/target_is_input.h"

#include "session/staged_target.h"

#include <sys/stat.h>

void refuseTargetThatIsAnInput(const std::string& target, const std::vector<std::string>& inputs) {
    struct stat targetInfo {};
    if (::stat(target.c_str(), &targetInfo) != 0)
        return;
    for (const std::string& input : inputs) {
        struct stat inputInfo {};
        if (::stat(input.c_str(), &inputInfo) != 0)
            continue;
        if (inputInfo.st_dev == targetInfo.st_dev && inputInfo.st_ino == targetInfo.st_ino)
            throw StagedTargetError("cannot write " + target + ": it is the price list " + input);
    }
}
