#pragma once

#include "export/automation/automation_registry.h"
#include "export/automation/ole_variant.h"
#include "export/automation/oleserver_close.h"
#include "export/db_grid_export.h"

#include <string>

// What the Word and the Excel export share: a document server reached by its
// programmatic identifier through an automation registry that the caller
// hands in, the options of the server, and the skeleton of a run:
//
//   generateOutput()  checkCapacity(): a table the document cannot hold is
//                     recorded, the run returns false and writes nothing;
//                     attach to the running server or start one
//                     (ole_server_connection.h); none reachable: recorded,
//                     the run returns false and writes nothing;
//                     then buildDocument(result): an exception it lets out is
//                     recorded and the rest skipped, what was built is saved
//   saveOutput()      app.<document>.SaveAs(&<fileName()>), recorded on failure
//
// <document> is the application's member for the open document
// ("ActiveDocument", "ActiveWorkbook"). Errors go through handleExportError().
//
// Ownership: the server reference is owned (released by the format's
// closeOutput(), or when the exporter goes); the registry is not owned and
// REQUIRES: outlives the exporter. Single-threaded: the UI thread.
class TOleServerExport : public TCustomDBGridExport {
public:
    // Whether a newly started server is shown to the user (default false).
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    TWordOrientation orientation() const { return m_orientation; }
    void setOrientation(TWordOrientation orientation) { m_orientation = orientation; }
    // Default scNewInstance.
    TOleServerClose close() const { return m_close; }
    void setClose(TOleServerClose close) { m_close = close; }

    AutomationRegistry& automationRegistry() const { return *m_registry; }
    void setAutomationRegistry(AutomationRegistry& registry) { m_registry = &registry; }

    // The server reference of the last generation; empty once released.
    const OleVariant& server() const { return m_server; }
    // True when the last generation attached to a running server.
    bool reusedInstance() const { return m_reusedInstance; }

protected:
    TOleServerExport(TComponent* owner, AutomationRegistry& registry, std::string progId,
                     std::string documentMember);

    bool generateOutput() final;
    // Raises when the table cannot fit the document this run writes; called
    // before the server is reached. Fits by default.
    virtual void checkCapacity() {}
    void saveOutput() override;
    // Builds the document on the connected server(). A failed value sets
    // result to false and is recorded by the format; any other failure leaves
    // as an exception.
    virtual void buildDocument(bool& result) = 0;

    // Drops the server reference (after the format closed the server).
    void releaseServer() { m_server = OleVariant(); }
    // Runs closeOutput() and drops whatever it raises: for the destructors of
    // the formats, since an exporter being destroyed has nobody left to
    // report to.
    void closeOutputQuietly() noexcept;

private:
    AutomationRegistry* m_registry;
    std::string m_progId;
    std::string m_documentMember;
    bool m_visible = false;
    TWordOrientation m_orientation = TWordOrientation::woPortrait;
    TOleServerClose m_close = TOleServerClose::scNewInstance;

    OleVariant m_server;
    bool m_reusedInstance = false;
};
