/*
 * A check runs with root rights dropped. When the process is not root, the check runs directly.
 * Otherwise a forked child drops its groups and ids, runs the check and sends its text down a
 * pipe. The parent reads to end of file and then waits for the child. nullopt means the pipe, fork
 * or drop failed, and an abnormal end comes back as a text in parentheses.
 */
#include "support/unprivileged.h"

#include <exception>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// An exit status of its own tells the parent that rights could not be dropped.
constexpr int kCannotDrop = 3;

} // namespace

std::optional<std::string> runUnprivileged(const std::function<std::string()>& check,
                                           const std::vector<unsigned>& groups) {
    if (::geteuid() != 0)
        return check();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The groups are set first, while the child still has the right to change them, and then
        // the gid before the uid.
        const std::vector<gid_t> supplementary(groups.begin(), groups.end());
        if (::setgroups(supplementary.size(), supplementary.data()) != 0 ||
            ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kCannotDrop);
        std::string text;
        // Exceptions are turned into text so the child always leaves through _exit and never
        // returns into the caller's code.
        try {
            text = check();
        } catch (const std::exception& error) {
            text = std::string("(the unprivileged check threw: ") + error.what() + ")";
        } catch (...) {
            text = "(the unprivileged check threw)";
        }
        const bool written =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its write end, so read returns 0 once the child exits and closes its
    // own.
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return "(the unprivileged check was lost)";
    if (WIFSIGNALED(status))
        return "(the unprivileged check ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    // A failed drop yields nullopt, so the caller can tell it apart from a check that ran.
    if (WEXITSTATUS(status) == kCannotDrop)
        return std::nullopt;
    if (WEXITSTATUS(status) != 0)
        return "(the unprivileged check ended with status " + std::to_string(WEXITSTATUS(status)) +
               ")";
    return text;
}

// Gives every user read, write and execute rights; a chmod failure is ignored.
void openToEveryone(const std::string& path) {
    ::chmod(path.c_str(), 0777);
}

} // namespace testsupport
