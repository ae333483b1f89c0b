#include "app/file_opener.h"

#include "app/ui_translations.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// How much of the opener's standard error is read back for the reason.
constexpr std::size_t kErrorOutputLimit = 4096;

// A descriptor that becomes readable when process `pid` ends; -1 when the
// kernel has none (before Linux 5.3).
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// The last non-empty line of `text`, blanks trimmed.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return {};
    const std::size_t start = text.find_last_of("\r\n", end);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::size_t first = text.find_first_not_of(" \t", from);
    return text.substr(first, end + 1 - first);
}

// What the start of the opener failing with `error` means.
std::string startFailureReason(const std::string& program, int error) {
    if (error == ENOENT)
        return fillIn(QCoreApplication::translate(
                          "FileOpener", "no program to open files was found (%1 is not installed)"),
                      {program});
    return fillIn(QCoreApplication::translate("FileOpener", "cannot start %1: %2"),
                  {program, std::strerror(error)});
}

} // namespace

std::string openerFailureReason(const std::string& program, int exitStatus, int signal,
                                const std::string& errorOutput) {
    std::string reason;
    if (signal != 0) {
        reason = fillIn(QCoreApplication::translate("FileOpener", "%1 was ended by signal %2"),
                        {program, std::to_string(signal)});
    } else {
        switch (exitStatus) {
        case 0:
            return {};
        case 1:
            reason = fillIn(
                QCoreApplication::translate("FileOpener", "%1 did not understand its command line"),
                {program});
            break;
        case 2:
            reason =
                QCoreApplication::translate("FileOpener", "the file was not found").toStdString();
            break;
        case 3:
            reason = QCoreApplication::translate("FileOpener",
                                                 "no program is set up to open files of this type")
                         .toStdString();
            break;
        case 4:
            reason = QCoreApplication::translate("FileOpener",
                                                 "the program for files of this type failed")
                         .toStdString();
            break;
        default:
            reason = fillIn(QCoreApplication::translate("FileOpener", "%1 ended with status %2"),
                            {program, std::to_string(exitStatus)});
            break;
        }
    }
    const std::string detail = lastLine(errorOutput);
    if (!detail.empty())
        reason += " (" + detail + ")";
    return reason;
}

// One opener that runs: its process, the descriptor that tells its end and
// the in-memory file that holds its standard error.
struct DesktopFileOpener::Running {
    pid_t pid = -1;
    int processFd = -1;
    int errorFd = -1;
    std::unique_ptr<QSocketNotifier> ended;
    FailureHandler onFailure;

    ~Running() {
        ended.reset();
        if (processFd >= 0)
            ::close(processFd);
        if (errorFd >= 0)
            ::close(errorFd);
    }
};

DesktopFileOpener::DesktopFileOpener(std::string program)
    : m_program(std::move(program)) {}

// An opener still running stays a child until this process ends; the
// system reaps it then. It is never stopped.
DesktopFileOpener::~DesktopFileOpener() = default;

void DesktopFileOpener::open(const std::string& fileName, FailureHandler onFailure) {
    auto running = std::make_unique<Running>();
    running->onFailure = std::move(onFailure);
    const auto fail = [&](const std::string& reason) {
        if (running->onFailure)
            running->onFailure(reason);
    };
    running->errorFd = ::memfd_create("trelm-opener-stderr", MFD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (running->errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, running->errorFd, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A new session: the opener and what it starts outlive the window and
    // do not take its terminal's signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    std::string program = m_program;
    std::string file = fileName;
    char* argv[] = {program.data(), file.data(), nullptr};
    const int error =
        ::posix_spawnp(&running->pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        fail(startFailureReason(m_program, error));
        return;
    }
    running->processFd = processDescriptor(running->pid);
    if (running->processFd < 0)
        return; // Cannot watch it: it is left to run unreported.
    running->ended = std::make_unique<QSocketNotifier>(running->processFd, QSocketNotifier::Read);
    Running* watched = running.get();
    connect(running->ended.get(), &QSocketNotifier::activated, this,
            [this, watched] { finished(watched); });
    m_running.push_back(std::move(running));
}

void DesktopFileOpener::finished(Running* running) {
    running->ended->setEnabled(false);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(running->pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != running->pid)
        return;
    std::string errorOutput;
    if (running->errorFd >= 0) {
        errorOutput.resize(kErrorOutputLimit);
        const off_t size = ::lseek(running->errorFd, 0, SEEK_END);
        const off_t from = size > off_t(kErrorOutputLimit) ? size - off_t(kErrorOutputLimit) : 0;
        const ssize_t got = ::pread(running->errorFd, errorOutput.data(), kErrorOutputLimit, from);
        errorOutput.resize(got > 0 ? std::size_t(got) : 0);
    }
    const std::string reason =
        openerFailureReason(m_program, WIFEXITED(status) ? WEXITSTATUS(status) : 0,
                            WIFSIGNALED(status) ? WTERMSIG(status) : 0, errorOutput);
    FailureHandler onFailure = std::move(running->onFailure);
    // Done with it before the handler runs (which may open another file).
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        if (it->get() == running) {
            // The notifier is deleted later: this runs inside its signal.
            it->get()->ended.release()->deleteLater();
            m_running.erase(it);
            break;
        }
    }
    if (!reason.empty() && onFailure)
        onFailure(reason);
}
