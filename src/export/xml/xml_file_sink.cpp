/*
 * Adapts SafeFileWriter to the XML sink; every SafeFileError raised on open, write or commit is
 * rethrown as ESimpleXMLError naming the target.
 */
#include "export/xml/xml_file_sink.h"

#include "export/xml/simple_xml_error.h"

namespace {

SafeFileOptions xmlFileOptions() {
    SafeFileOptions options;
    // A read-only target is refused, and a device or pipe target is written directly instead of
    // through a rename.
    options.refuseReadOnlyTarget = true;
    options.writeDevicesInPlace = true;
    options.syncBeforeRename = false;
    return options;
}

// Only a failure at the Open stage reads "Cannot open file"; every other stage reports "Cannot
// create file".
[[noreturn]] void throwXmlError(const SafeFileError& error) {
    const char* what = error.stage() == SafeFileError::Stage::Open ? "Cannot open file "
                                                                   : "Cannot create file ";
    throw ESimpleXMLError(what + error.target());
}

// The function-try-block converts errors raised while the constructor's initialiser builds the
// member.
SafeFileWriter openFile(std::string fileName) try {
    return SafeFileWriter(std::move(fileName), xmlFileOptions());
} catch (const SafeFileError& error) {
    throwXmlError(error);
}

} // namespace

XmlFileSink::XmlFileSink(std::string fileName)
    : m_file(openFile(std::move(fileName))) {}

void XmlFileSink::write(const char* data, std::size_t size) {
    try {
        m_file.write(data, size);
    } catch (const SafeFileError& error) {
        throwXmlError(error);
    }
}

void XmlFileSink::commit() {
    try {
        m_file.commit();
    } catch (const SafeFileError& error) {
        throwXmlError(error);
    }
}
