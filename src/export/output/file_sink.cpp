#include "export/output/file_sink.h"

#include "export/output/output_error.h"

#include <cstring>

namespace {

SafeFileOptions outputFileOptions() {
    SafeFileOptions options;
    options.refuseReadOnlyTarget = true;
    options.writeDevicesInPlace = true;
    options.syncBeforeRename = false;
    return options;
}

[[noreturn]] void throwOutputError(const SafeFileError& error) {
    const char* what =
        error.stage() == SafeFileError::Stage::Open ? "Cannot open file " : "Cannot create file ";
    throw EOutputError(what + error.target() + ": " + std::strerror(error.errorNumber()));
}

SafeFileWriter openFile(std::string fileName) try {
    return SafeFileWriter(std::move(fileName), outputFileOptions());
} catch (const SafeFileError& error) {
    throwOutputError(error);
}

} // namespace

FileSink::FileSink(std::string fileName)
    : m_file(openFile(std::move(fileName))) {}

void FileSink::write(const char* data, std::size_t size) {
    try {
        m_file.write(data, size);
    } catch (const SafeFileError& error) {
        throwOutputError(error);
    }
}

void FileSink::commit() {
    try {
        m_file.commit();
    } catch (const SafeFileError& error) {
        throwOutputError(error);
    }
}
