/*
 * Turns the failures of SafeFileWriter, which writes through a temporary file that replaces the
 * target on commit, into SpreadsheetError messages. Each message takes the form "Cannot write
 * <target>: <what>: <system reason>".
 */
#include "export/office/spreadsheet_file.h"

#include "export/office/spreadsheet_workbook.h"

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void throwFileError(const SafeFileError& error, const char* what) {
    throw SpreadsheetError("Cannot write " + error.target() + ": " + what + ": " +
                           std::strerror(error.errorNumber()));
}

SafeFileWriter createFile(std::string target) try {
    // An empty name, or one ending in '/', cannot name a file, so it is rejected with EINVAL
    // before anything is created.
    if (target.empty() || target.back() == '/')
        throw SafeFileError(SafeFileError::Stage::Create, target, EINVAL);
    return SafeFileWriter(std::move(target));
} catch (const SafeFileError& error) {
    // EINVAL is checked first, so it reads "not a file name" whatever its stage. An Open-stage
    // failure is reported as a directory with that name.
    const char* what = error.errorNumber() == EINVAL ? "not a file name"
                       : error.stage() == SafeFileError::Stage::Open
                           ? "a directory has this name"
                           : "cannot create a temporary file in its directory";
    throwFileError(error, what);
}

} // namespace

SpreadsheetAtomicFile::SpreadsheetAtomicFile(std::string target)
    : m_file(createFile(std::move(target))) {}

void SpreadsheetAtomicFile::closeDescriptor() {
    try {
        m_file.releaseDescriptor();
    } catch (const SafeFileError& error) {
        throwFileError(error, "cannot close the temporary file");
    }
}

void SpreadsheetAtomicFile::commit() {
    try {
        m_file.commit();
    } catch (const SafeFileError& error) {
        // A Replace-stage failure is reported as the replacement failing; any other stage is
        // reported as the flush of the temporary file.
        throwFileError(error, error.stage() == SafeFileError::Stage::Replace
                                  ? "cannot replace the file"
                                  : "cannot flush the temporary file");
    }
}

void SpreadsheetAtomicFile::fail(const std::string& what, int errorNumber) const {
    throw SpreadsheetError("Cannot write " + target() + ": " + what + ": " +
                           std::strerror(errorNumber));
}

void SpreadsheetAtomicFile::fail(const std::string& what) const {
    throw SpreadsheetError("Cannot write " + target() + ": " + what);
}
