#pragma once

#include "export/automation/automation_registry.h"
#include "export/automation/dispatch_object.h"
#include "export/office/word_processing/word_document.h"

#include <cstddef>
#include <memory>
#include <string>

// The built-in word processor: an in-process automation server registered as
// "Word.Application". It accepts exactly the members the Word export calls
// and refuses every other name with "Method '%s' not supported by
// automation object". Its object tree (any case for the names):
//
//   Application  Visible (read, assign Boolean)
//                Documents                -> Documents
//                ActiveDocument           -> Document (the last one added
//                                            that is still open)
//                Quit([SaveChanges], [OriginalFormat], [RouteDocument])
//   Documents    Add()                    -> Document, which becomes active
//   Document     Range()                  -> the whole document's range
//                PageSetup                -> PageSetup
//                Tables                   -> Tables
//                SaveAs(FileName)
//                Close([SaveChanges], [OriginalFormat], [RouteDocument])
//   Range        Font                     -> Font (whole-document range only)
//                InsertAfter(Text)        appends to the document or the cell
//   Font         Name (read, assign text), Size (read, assign points)
//   PageSetup    Orientation (read, assign 0 portrait, 1 landscape)
//   Tables       Add(Range, NumRows, NumColumns) -> Table
//   Table        AutoFormat(Format)       a table-format code 16 to 23
//                Cell(Row, Column)        -> Cell
//                UpdateAutoFormat()
//   Cell         Range                    -> the cell's range
//
// Behaviour:
//   - Tables.Add puts the table at the end of the given document range (the
//     exporter passes the range of the still empty document, so the table
//     comes first); text inserted after the whole range follows the table.
//   - Texts (font name, inserted text) are Windows-1252 bytes, stored as
//     they come; the document writers decode them.
//   - SaveAs writes by the file name's extension: ".docx" (any case) as
//     Office Open XML, any other name as RTF. The table's look is the
//     server's: column widths from the widest texts, and a table too wide
//     for a portrait page printed on a landscape one (word_table_layout.h);
//     PageSetup.Orientation reads back what was assigned. The file name is a native path
//     and is used unchanged. A failed write leaves an existing file as it was
//     and fails the call with the writer's message.
//   - Close with SaveChanges -1 saves to the name of the last SaveAs first
//     (refused when there is none); 0, -2 or missing close without saving
//     (this server has no user to ask).
//   - Quit closes every document without saving; afterwards every call on
//     the application or any object of it fails with "The RPC server is
//     unavailable". Calls on the objects of a closed document fail with
//     "Object has been deleted".
//   - Lifetime: each start makes a new, independent application; none is
//     registered as running, so attaching always fails ("Operation
//     unavailable") and every export works on its own server.
//   - Refusals of wrong values carry the word processor's wording, e.g. "The
//     requested member of the collection does not exist" for a cell outside
//     the table, "Value out of range" for an unknown orientation.
// Threads: one thread at a time.

struct WordServerState;
struct WordDocumentState;

class WordApplication : public DispatchObject {
public:
    static constexpr const char* progId = "Word.Application";

    WordApplication();
    ~WordApplication() override;

    // Inspection for tests and diagnostics (not reachable by automation).
    bool visible() const;
    bool hasQuit() const;
    // Documents still open, in the order they were added.
    std::size_t documentCount() const;
    // REQUIRES: index < documentCount().
    const WordDocument& document(std::size_t index) const;

protected:
    void checkAvailable() const override;

private:
    static const MemberTable& members();

    std::shared_ptr<WordServerState> m_state;
};

// Registers the built-in word processor's factory under "Word.Application".
void registerWordServer(AutomationRegistry& registry);
