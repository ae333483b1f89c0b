/*
 * Takes each name's device and inode with stat and throws StagedTargetError at the first input
 * that is the same file as the target. A target or input that stat cannot read is never compared.
 */
#include "session/target_is_input.h"

#include "session/staged_target.h"

#include <sys/stat.h>

namespace {

bool identityOf(const std::string& name, FileIdentity& identity) {
    struct stat info {};
    // stat follows symbolic links, so a link to an input yields the input's own device and inode.
    if (::stat(name.c_str(), &info) != 0)
        return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

} // namespace

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

void refuseTargetThatIsAnInput(const std::string& target, const std::vector<std::string>& inputs) {
    FileIdentity targetIdentity;
    if (!identityOf(target, targetIdentity))
        return;
    for (const std::string& input : inputs) {
        FileIdentity inputIdentity;
        if (identityOf(input, inputIdentity) && sameFile(inputIdentity, targetIdentity))
            throw StagedTargetError(
                FileError::createMessage(target, "it is the price list " + input), target,
                "it is the price list " + input);
    }
}
