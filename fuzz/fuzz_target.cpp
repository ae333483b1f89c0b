// The libFuzzer driver of one entry; TRELM_FUZZ_ENTRY names the entry
// function (set per target in fuzz/CMakeLists.txt). A broken property aborts
// with its message so that libFuzzer records the input as a crash.

#include "fuzz_entries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        TRELM_FUZZ_ENTRY(data, size);
    } catch (const FuzzCheckFailure& failure) {
        std::fprintf(stderr, "property broken: %s\n", failure.what());
        std::abort();
    }
    return 0;
}
