#include "export/automation/ole_server_export.h"

#include "export/automation/ole_server_connection.h"

TOleServerExport::TOleServerExport(TComponent* owner, AutomationRegistry& registry,
                                   std::string progId, std::string documentMember)
    : TCustomDBGridExport(owner)
    , m_registry(&registry)
    , m_progId(std::move(progId))
    , m_documentMember(std::move(documentMember)) {}

bool TOleServerExport::generateOutput() {
    // What the document cannot hold is refused before the server is started
    // or any row sent: the user learns it at once and in words.
    try {
        checkCapacity();
    } catch (...) {
        m_server = OleVariant();
        handleExportError();
        return false;
    }
    m_reusedInstance = true;
    try {
        OleServerConnection connection = attachOrStartOleServer(*m_registry, m_progId);
        m_server = std::move(connection.server);
        m_reusedInstance = connection.reusedInstance;
    } catch (...) {
        m_server = OleVariant();
        m_reusedInstance = false;
        handleExportError();
        // Nothing can be generated: the run fails, so an existing target file
        // is kept and the window reports the recorded error.
        return false;
    }

    bool result = true;
    try {
        buildDocument(result);
    } catch (...) {
        // A call outside the values failed: the rest is skipped, and what was
        // built so far is saved unless a value failed before.
        handleExportError();
    }
    return result;
}

void TOleServerExport::saveOutput() {
    TCustomDBGridExport::saveOutput();
    if (m_server.isEmpty())
        return;
    try {
        OleVariant name = fileName();
        m_server.get(m_documentMember).call("SaveAs", {byRef(name)});
    } catch (...) {
        handleExportError();
    }
}

void TOleServerExport::closeOutputQuietly() noexcept {
    try {
        closeOutput();
    } catch (...) {
    }
}
