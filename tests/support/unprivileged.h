#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The user the permission tests drop to when they run as root.
inline constexpr unsigned kNobody = 65534;

// Runs `check` where a permission can be refused: in this process when it
// is not root, else in a child process that has given up root for the
// "nobody" user and group (what root may always do, nobody may not). Returns
// the text `check` returned, or nullopt when the process runs as root and
// cannot become nobody (the caller then skips).
// Folders the check uses must be open to nobody (see openToEveryone).
// `groups` are the supplementary groups nobody keeps in the child (none by
// default); a process that is not root keeps its own.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& check,
                                           const std::vector<unsigned>& groups = {});

// Gives everyone read, write and search rights on `path` (a test's folder,
// which mkdtemp made for its owner alone).
void openToEveryone(const std::string& path);

} // namespace testsupport
