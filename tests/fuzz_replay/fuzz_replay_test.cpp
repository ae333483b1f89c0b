// Feeds every file of fuzz/corpus/<target>/ (the seeds) and of
// fuzz/regressions/<target>/ (inputs that once broke a property, crashed or
// hung) through the fuzz target's entry function. A case fails when the
// entry reports a broken property or lets an unexpected exception out; a
// crash or sanitizer report fails the whole test binary.

#include "fuzz_entries.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kFuzzDirectory = fs::path(TRELM_SOURCE_DIR) / "fuzz";

struct ReplayCase {
    const FuzzEntry* entry = nullptr;
    fs::path file;
    std::string name; // unique test name
};

std::string testNameOf(const std::string& text) {
    std::string name;
    for (const char c : text)
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

std::vector<ReplayCase> collectCases() {
    std::vector<ReplayCase> cases;
    for (const FuzzEntry& entry : fuzzEntries()) {
        for (const char* kind : {"corpus", "regressions"}) {
            const fs::path directory = kFuzzDirectory / kind / entry.name;
            std::error_code error;
            if (!fs::is_directory(directory, error))
                continue;
            std::vector<fs::path> files;
            for (const auto& item : fs::directory_iterator(directory))
                if (item.is_regular_file())
                    files.push_back(item.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files)
                cases.push_back({&entry, file,
                                 testNameOf(std::string(entry.name) + "_" + kind + "_" +
                                            file.filename().string()) +
                                     "_" + std::to_string(cases.size())});
        }
    }
    return cases;
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Shown by GoogleTest for a failing case.
void PrintTo(const ReplayCase& replay, std::ostream* out) {
    *out << replay.file.string();
}

class FuzzReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplay, holdsItsProperties) {
    const ReplayCase& replay = GetParam();
    const std::vector<std::uint8_t> bytes = readBytes(replay.file);
    SCOPED_TRACE(replay.file.string());
    try {
        replay.entry->run(bytes.data(), bytes.size());
    } catch (const FuzzCheckFailure& failure) {
        FAIL() << "property broken: " << failure.what();
    } catch (const std::exception& error) {
        FAIL() << "unexpected exception: " << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzReplay, testing::ValuesIn(collectCases()),
                         [](const testing::TestParamInfo<ReplayCase>& info) {
                             return info.param.name;
                         });

// Every fuzz target has seeds, so a renamed target cannot lose its corpus
// without notice.
TEST(FuzzCorpus, everyTargetHasSeeds) {
    for (const FuzzEntry& entry : fuzzEntries()) {
        const fs::path directory = kFuzzDirectory / "corpus" / entry.name;
        std::error_code error;
        const bool hasSeed = fs::is_directory(directory, error) &&
                             fs::directory_iterator(directory) != fs::directory_iterator();
        EXPECT_TRUE(hasSeed) << "no seeds in " << directory;
    }
}

} // namespace
