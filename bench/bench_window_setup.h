#pragma once

// What the window benchmarks share: a private folder with a generated price
// list (removed at the end), a stopwatch, and letting the window handle what
// an action queued and paint before the clock stops.

#include "price_list_generator.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchwindow {

// Seconds the action takes.
template <class Action> double seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lets the window handle what the action queued and paint.
inline void settle(QWidget& widget) {
    QApplication::processEvents();
    widget.repaint();
    QApplication::processEvents();
}

// A folder of its own under the temporary directory holding list.txt, a
// generated price list of `lines` lines; removed with everything in it.
// TRELM_BENCH_LIST names a list made before (trelm-generate-pricelist
// --lines N --seed 1 FILE) to take instead: a 10,000,000-line list takes
// longer to write than most of what the benchmarks measure. It is left
// where it is.
class BenchFolder {
public:
    BenchFolder(const std::string& name, long lines)
        : m_dir(std::filesystem::temp_directory_path() /
                ("trelm-bench-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_dir);
        const char* given = std::getenv("TRELM_BENCH_LIST");
        if (given && *given)
            m_list = given;
        else
            writePriceListFile(list(), std::uint64_t(lines), 1, false);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string list() const { return m_list.empty() ? path("list.txt") : m_list; }

private:
    std::filesystem::path m_dir;
    std::string m_list; // a list given through TRELM_BENCH_LIST
};

} // namespace benchwindow
