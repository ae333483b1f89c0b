/*
 * Builds fixed-width Trelm test lines, reads a table column back as strings, measures peak
 * resident memory through /proc, runs work in a forked child under an alarm, and lowers the
 * file-size limit for a scope. MemoryPeak::start must run before growthKb, because the growth is
 * measured from the resident size that start records. FileSizeLimit saves the limit and the
 * SIGXFSZ action in its constructor and puts both back in its destructor.
 */
#include "robustness_support.h"

#include "db/field.h"

#include <cstring>
#include <sstream>

namespace robustness {

std::string trelmLine(const std::string& nummer, const std::string& bezeichnung,
                      const std::string& grundpreis) {
    // resize both pads short text with spaces and cuts long text, so each field keeps its width,
    // counted in bytes.
    const auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    // The widths add up to 128: 7 + 11 + 29 + 13 + 1 + 2 + 4 + 1 + 1 + 7 + 7 + 33 + 12. Only a
    // grundpreis can change the total, and pad cuts or fills it to 7.
    std::string line = pad("B1", 7) + pad(nummer, 11) + pad(bezeichnung, 29) + "4006381333931" +
                       "A" + "12" + "0100" + "3" + "1" + pad(grundpreis, 7) + "0002999" +
                       pad("", 33) + pad("ZUSATZ", 12);
    if (line.size() != 128)
        throw std::logic_error("a Trelm line is 128 characters");
    return line;
}

std::vector<std::string> PriceListTable::column(const std::string& name) const {
    std::vector<std::string> values;
    const TField& field = m_table->fieldByName(name);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const std::optional<FieldValue> value = m_table->fieldValueAt(row, field);
        if (!value) {
            values.push_back("(null)");
            continue;
        }
        std::ostringstream text;
        // Each alternative of the value is printed with its own stream operator, so numbers take
        // the stream's default formatting.
        std::visit([&](const auto& v) { text << v; }, *value);
        values.push_back(text.str());
    }
    return values;
}

namespace {

// A "Vm...:" line of /proc/self/status in kilobytes; -1 when missing.
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    // The key is matched at the start of the line; strtol skips the spaces after the colon and
    // stops at the " kB" unit.
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0)
            return std::strtol(line.c_str() + keyLength, nullptr, 10);
    return -1;
}

} // namespace

bool MemoryPeak::start() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5"; // resets the peak resident size to the current one
    clear.close();
    m_startKb = statusKb("VmRSS:");
    // Reports failure when clear_refs could not be written or no VmRSS line was found.
    return clear.good() && m_startKb >= 0;
}

long MemoryPeak::growthKb() const {
    // For example, VmRSS at 20000 at start and VmHWM at 52000 now gives a growth of 32000 KB.
    return statusKb("VmHWM:") - m_startKb;
}

int runInChild(const std::function<int()>& body, unsigned seconds) {
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::alarm(seconds);
        int code = 99;
        // The child leaves through _exit, and an exception becomes code 98, so the parent can tell
        // it from the body's own result.
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    // The wait is repeated until it succeeds, for example after an interruption by a signal.
    while (::waitpid(child, &status, 0) < 0) {
    }
    // A child ended by the alarm gives -SIGALRM.
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the
    // process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &m_savedAction);
    rlimit limited = m_saved;
    // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can raise
    // the soft limit again.
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
        throw std::runtime_error("cannot lower the file-size limit");
}

// Puts back the limit and the handler that the constructor saved.
FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
}

} // namespace robustness
