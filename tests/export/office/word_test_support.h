#pragma once

#include <string>

// Helpers of the word document tests: a temporary directory, whole-file
// reading, running a reader program and reading a part of a zip archive.

// A fresh directory under $TMPDIR, removed with its content on destruction.
class WordTestDir {
public:
    WordTestDir();
    ~WordTestDir();
    WordTestDir(const WordTestDir&) = delete;
    WordTestDir& operator=(const WordTestDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::string listing() const;

private:
    std::string m_path;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& content);

// Runs a shell command, returns its standard output; exitCode receives the
// exit status (or -1 when it could not run).
std::string runCommand(const std::string& command, int& exitCode);

// Quotes a text as one shell word.
std::string shellQuote(const std::string& text);

// The content of one member of a zip archive; throws std::runtime_error
// when the archive or the member is missing.
std::string readZipMember(const std::string& archive, const std::string& member);

// Whether an executable file exists at path.
bool isExecutable(const std::string& path);
