#include "session/staging_cleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The directories with a live stand-in. A slot is written only while its
// `state` is Claimed, and read by the handler only while it is Active.
constexpr std::size_t kSlotCount = 32;
constexpr std::size_t kPathCapacity = 4096;

enum SlotState : int { Free = 0, Claimed = 1, Active = 2 };

struct Slot {
    std::atomic<int> state{Free};
    char directory[kPathCapacity];
};

std::array<Slot, kSlotCount> g_slots;
// ".trelm-viewer-<host>-<pid>-" of this process, set before any slot
// becomes active.
char g_ownPrefix[160];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool startsWith(const char* name, const char* prefix) {
    for (; *prefix != '\0'; ++prefix, ++name)
        if (*name != *prefix)
            return false;
    return true;
}

// The directory entries as the kernel returns them (struct linux_dirent64).
struct KernelDirEntry {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

// Removes the files of `dirFd` whose names begin with `prefix`.
// Async-signal-safe: raw getdents64 and unlinkat, no allocation.
void unlinkMatching(int dirFd, const char* prefix) {
    alignas(8) char buffer[4096];
    for (;;) {
        const long count = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (count <= 0)
            return;
        for (long at = 0; at < count;) {
            const auto* entry = reinterpret_cast<const KernelDirEntry*>(buffer + at);
            if (startsWith(entry->name, prefix))
                ::unlinkat(dirFd, entry->name, 0);
            at += entry->length;
        }
    }
}

void cleanupHandler(int signalNumber) {
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) != Active)
            continue;
        const char* directory = slot.directory[0] == '\0' ? "." : slot.directory;
        const int dirFd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            continue;
        unlinkMatching(dirFd, g_ownPrefix);
        ::close(dirFd);
    }
    errno = savedErrno;
    // The handler was installed with SA_RESETHAND: the default action is
    // back, and the signal raised now arrives when the handler returns.
    ::raise(signalNumber);
}

void installHandlers() {
    const std::string prefix = stagedNamePrefix(::getpid());
    std::strncpy(g_ownPrefix, prefix.c_str(), sizeof g_ownPrefix - 1);
    for (const int signalNumber : kSignals) {
        struct sigaction old {};
        if (::sigaction(signalNumber, nullptr, &old) != 0)
            continue;
        // Leave an ignored signal ignored and another handler in place.
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = cleanupHandler;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// The pid in a stand-in name of this machine: ".trelm-viewer-<host>-" then
// the pid's digits, '-', the counter's digits and the end or the extension's
// dot. 0 for any other name (another machine's stand-ins among them).
pid_t pidOfOwnHostName(const char* name) {
    const std::string prefix = std::string(kStagedNamePrefix) + stagingHostName() + "-";
    if (!startsWith(name, prefix.c_str()))
        return 0;
    name += prefix.size();
    long long pid = 0;
    const char* digit = name;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        pid = pid * 10 + (*digit - '0');
        if (pid > 0x7fffffff)
            return 0;
    }
    if (digit == name || *digit != '-')
        return 0;
    const char* counter = ++digit;
    while (*digit >= '0' && *digit <= '9')
        ++digit;
    if (digit == counter || (*digit != '\0' && *digit != '.'))
        return 0;
    return static_cast<pid_t>(pid);
}

// Whether some open description holds a lock on the file `name` of `dirFd`.
// A file that cannot be opened counts as held: nothing tells it is not.
bool lockIsHeld(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::string sanitizedHostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "localhost";
    std::string name(host, ::strnlen(host, 64));
    for (char& ch : name) {
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                          (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
        if (!kept)
            ch = '_';
    }
    return name;
}

} // namespace

const std::string& stagingHostName() {
    static const std::string host = sanitizedHostName();
    return host;
}

std::string stagedNamePrefix(pid_t pid, const std::string& host) {
    return std::string(kStagedNamePrefix) + host + "-" + std::to_string(pid) + "-";
}

int registerStagingDirectory(const std::string& directory) {
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    if (directory.size() >= kPathCapacity)
        return -1;
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        int expected = Free;
        if (!g_slots[i].state.compare_exchange_strong(expected, Claimed))
            continue;
        std::memcpy(g_slots[i].directory, directory.c_str(), directory.size() + 1);
        g_slots[i].state.store(Active, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void unregisterStagingDirectory(int registration) {
    if (registration < 0 || registration >= static_cast<int>(g_slots.size()))
        return;
    g_slots[registration].state.store(Free, std::memory_order_release);
}

bool processMayRun(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

void removeStaleStagedFiles(const std::string& directory) {
    const int dirFd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = pidOfOwnHostName(entry->d_name);
        if (pid <= 0 || pid == self || processMayRun(pid) || lockIsHeld(dirFd, entry->d_name))
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}
