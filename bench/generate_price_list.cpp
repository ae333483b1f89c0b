// trelm-generate-pricelist: writes a Trelm price list for tests and benchmarks.
//
//   trelm-generate-pricelist --lines N [--seed S] [--traps] OUT
//
// N lines of 128 characters, each ended by CR LF, deterministic in S
// (default 1). --traps mixes in the faults real files have and ends the file
// with a Ctrl-Z and a tail that readers must ignore.

#include "price_list_generator.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::fprintf(stderr, "usage: trelm-generate-pricelist --lines N [--seed S] [--traps] OUT\n");
    return 2;
}

bool parseCount(const char* text, std::uint64_t& value) {
    try {
        std::size_t used = 0;
        value = std::stoull(text, &used);
        return used == std::string_view(text).size() && text[0] != '-';
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t lines = 0;
    std::uint64_t seed = 1;
    bool haveLines = false;
    bool traps = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--lines" && i + 1 < argc) {
            if (!parseCount(argv[++i], lines))
                return usage();
            haveLines = true;
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!parseCount(argv[++i], seed))
                return usage();
        } else if (arg == "--traps") {
            traps = true;
        } else if (!arg.starts_with("--") && out.empty()) {
            out = arg;
        } else {
            return usage();
        }
    }
    if (!haveLines || out.empty())
        return usage();

    try {
        writePriceListFile(out, lines, seed, traps);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trelm-generate-pricelist: %s\n", error.what());
        return 1;
    }
    return 0;
}
