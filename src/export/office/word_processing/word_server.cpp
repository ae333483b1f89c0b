/*
 * Implements the word processor's automation objects on top of WordDocument. The application hands
 * out Documents; a document object hands out Range, PageSetup and Tables; a table hands out cells,
 * whose ranges receive text. Every object holds shared pointers to the server state and its
 * document state, so closing a document or quitting makes later calls on already held objects
 * refused instead of reaching freed data. Each class builds its member table once, in a
 * function-local static. Cell and range objects are reused once their caller has released them.
 */
#include "export/office/word_processing/word_server.h"

#include "export/automation/ole_error.h"

#include <algorithm>

// The state shared by the objects of one application: its documents, each
// shared by the objects that reach into it, so that an object keeps its
// document's model alive after the document was closed (it then refuses
// every call).
struct WordDocumentState {
    // The model outlives the document's closing for as long as any object holds this state.
    WordDocument document;
    // Close with wdSaveChanges writes to this name, so it works only after a SaveAs has succeeded.
    std::string savedName; // the file of the last SaveAs; empty before
    // Set by closeDocument, then checked by every WordObject on each call.
    bool closed = false;
};

// Shared by the application and every object it hands out.
struct WordServerState {
    bool visible = false;
    // Once set, every object refuses with rpcServerUnavailable.
    bool quit = false;
    // The back entry is ActiveDocument.
    std::vector<std::shared_ptr<WordDocumentState>> documents; // open ones, in order of Add
};

namespace {

// Word's save options of Close and Quit.
constexpr std::int32_t wdDoNotSaveChanges = 0;
constexpr std::int32_t wdSaveChanges = -1;
constexpr std::int32_t wdPromptToSaveChanges = -2;

// Raises a generic OLE exception carrying the given description.
[[noreturn]] void refuse(const char* description) {
    throw AutomationFault(OleCode::exception, description);
}

void checkServer(const WordServerState& server) {
    if (server.quit)
        throw AutomationFault(OleCode::rpcServerUnavailable);
}

// The state is only marked closed and taken off the open list. Objects still holding it keep it
// alive, and checkAvailable then refuses them.
void closeDocument(WordServerState& server, const std::shared_ptr<WordDocumentState>& document) {
    document->closed = true;
    std::erase(server.documents, document);
}

// An object handed out before that nobody holds any more (its last holder
// released it): it can be handed out again for another cell instead of a new
// one. The export asks for a cell and its range for every value it writes,
// and releases both before the next; no caller can tell the reused object
// from a new one, as it holds no reference to the old.
template <class T> bool isSpare(const std::shared_ptr<T>& object) {
    // A count of one means only the member slot holds the object. An empty slot is not spare, so a
    // new object is made.
    return object && object.use_count() == 1;
}

// The base of every object below the application: refuses calls once the
// application quit or the object's document was closed.
class WordObject : public DispatchObject {
protected:
    // server must be non-null. document is null only for the Documents collection.
    WordObject(const MemberTable& table, std::shared_ptr<WordServerState> server,
               std::shared_ptr<WordDocumentState> document)
        : DispatchObject(table)
        , m_server(std::move(server))
        , m_document(std::move(document)) {}

    // Objects without a document check only the server.
    void checkAvailable() const override {
        checkServer(*m_server);
        if (m_document && m_document->closed)
            refuse("Object has been deleted.");
    }

    // Needs a document, so WordDocuments never calls it.
    WordDocument& model() const { return m_document->document; }

    std::shared_ptr<WordServerState> m_server;
    std::shared_ptr<WordDocumentState> m_document;
};

// The font applies to the whole document.
class WordFont : public WordObject {
public:
    WordFont(std::shared_ptr<WordServerState> server, std::shared_ptr<WordDocumentState> document)
        : WordObject(table(), std::move(server), std::move(document)) {}

private:
    static const DispatchTable<WordFont>& table() {
        static const DispatchTable<WordFont> members = [] {
            DispatchTable<WordFont> t;
            t.property(
                "Name", [](WordFont& self) { return OleVariant(self.model().fontName()); },
                [](WordFont& self, const OleVariant& value) {
                    // setFontName rejects an empty name or a control byte or ';' by throwing
                    // WordDocumentError.
                    self.model().setFontName(value.toString());
                });
            t.property(
                "Size", [](WordFont& self) { return OleVariant(self.model().fontSize()); },
                [](WordFont& self, const OleVariant& value) {
                    // setFontSize rejects a NaN or a size outside 1..1638.
                    self.model().setFontSize(value.toDouble());
                });
            return t;
        }();
        return members;
    }
};

// A range: the whole document (no table) or the text of one cell.
class WordRange : public WordObject {
public:
    // The whole document's range.
    WordRange(std::shared_ptr<WordServerState> server, std::shared_ptr<WordDocumentState> document)
        : WordObject(documentTable(), std::move(server), std::move(document)) {}

    // The range of cell (row, column) of table.
    WordRange(std::shared_ptr<WordServerState> server, std::shared_ptr<WordDocumentState> document,
              WordTable* table, int row, int column)
        : WordObject(cellTable(), std::move(server), std::move(document))
        , m_table(table)
        , m_row(row)
        , m_column(column) {}

    // Tables.Add accepts only such a range.
    bool isWholeDocument() const { return m_table == nullptr; }
    // Makes a spare cell range the range of another cell of its table.
    void moveTo(int row, int column) {
        m_row = row;
        m_column = column;
    }
    const WordDocumentState* documentState() const { return m_document.get(); }

private:
    // A String variant is read through a reference, with no copy; other kinds are converted into
    // converted, which outlives the call below. A cell range appends to its cell, and the document
    // range appends paragraph text.
    static OleVariant insertAfter(WordRange& self, std::span<const OleVariant> p) {
        // A String is taken where it lies (a call a cell); other kinds are
        // converted.
        std::string converted;
        const std::string& text =
            p[0].type() == VarType::String ? p[0].stringValue() : (converted = p[0].toString());
        if (self.m_table)
            self.m_table->insertAfter(self.m_row, self.m_column, text);
        else
            self.model().appendText(text);
        return {};
    }

    static const DispatchTable<WordRange>& documentTable() {
        static const DispatchTable<WordRange> members = [] {
            DispatchTable<WordRange> t;
            t.member("Font", [](WordRange& self) {
                // Each call makes a new font object, and all of them share the document's one
                // font.
                return OleVariant(std::make_shared<WordFont>(self.m_server, self.m_document));
            });
            t.method("InsertAfter", {"Text"}, 1, insertAfter);
            return t;
        }();
        return members;
    }

    // A cell range offers InsertAfter only; there is no Font.
    static const DispatchTable<WordRange>& cellTable() {
        static const DispatchTable<WordRange> members = [] {
            DispatchTable<WordRange> t;
            t.method("InsertAfter", {"Text"}, 1, insertAfter);
            return t;
        }();
        return members;
    }

    WordTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
};

class WordCell : public WordObject {
public:
    WordCell(std::shared_ptr<WordServerState> server, std::shared_ptr<WordDocumentState> document,
             WordTable* table, int row, int column)
        : WordObject(members(), std::move(server), std::move(document))
        , m_table(table)
        , m_row(row)
        , m_column(column) {}

    // Makes a spare cell the cell (row, column) of its table.
    void moveTo(int row, int column) {
        m_row = row;
        m_column = column;
    }

private:
    static const DispatchTable<WordCell>& members() {
        static const DispatchTable<WordCell> table = [] {
            DispatchTable<WordCell> t;
            // If the caller still holds the last range (for example the range of (1,1) when asking
            // for (1,2)), a new one is made, so the held range keeps addressing its own cell.
            t.member("Range", [](WordCell& self) {
                if (isSpare(self.m_range))
                    self.m_range->moveTo(self.m_row, self.m_column);
                else
                    self.m_range = std::make_shared<WordRange>(
                        self.m_server, self.m_document, self.m_table, self.m_row, self.m_column);
                return OleVariant(self.m_range);
            });
            return t;
        }();
        return table;
    }

    // Points into a table the document owns; the shared document state keeps it alive while this
    // object lives.
    WordTable* m_table;
    int m_row;
    int m_column;
    std::shared_ptr<WordRange> m_range; // the last range handed out
};

class WordTableObject : public WordObject {
public:
    WordTableObject(std::shared_ptr<WordServerState> server,
                    std::shared_ptr<WordDocumentState> document, WordTable* table)
        : WordObject(members(), std::move(server), std::move(document))
        , m_table(table) {}

private:
    static const DispatchTable<WordTableObject>& members() {
        static const DispatchTable<WordTableObject> table = [] {
            DispatchTable<WordTableObject> t;
            t.method("AutoFormat", {"Format"}, 1,
                     [](WordTableObject& self, std::span<const OleVariant> p) {
                         // setFormat accepts only 0 and 16..23.
                         self.m_table->setFormat(p[0].toInt32());
                         return OleVariant();
                     });
            t.method("Cell", {"Row", "Column"}, 2,
                     [](WordTableObject& self, std::span<const OleVariant> p) {
                         const std::int32_t row = p[0].toInt32();
                         const std::int32_t column = p[1].toInt32();
                         (void)self.m_table->cellText(row, column); // refuses a cell outside
                         // The reuse rule is the same as for ranges: the last cell object is moved
                         // only when nobody else holds it.
                         if (isSpare(self.m_cell))
                             self.m_cell->moveTo(row, column);
                         else
                             self.m_cell = std::make_shared<WordCell>(
                                 self.m_server, self.m_document, self.m_table, row, column);
                         return OleVariant(self.m_cell);
                     });
            // The model applies the table format when the document is
            // written, so there is nothing to bring up to date.
            t.member("UpdateAutoFormat", [](WordTableObject&) { return OleVariant(); });
            return t;
        }();
        return table;
    }

    WordTable* m_table;
    std::shared_ptr<WordCell> m_cell; // the last cell handed out
};

class WordTables : public WordObject {
public:
    WordTables(std::shared_ptr<WordServerState> server, std::shared_ptr<WordDocumentState> document)
        : WordObject(members(), std::move(server), std::move(document)) {}

private:
    static const DispatchTable<WordTables>& members() {
        static const DispatchTable<WordTables> table = [] {
            DispatchTable<WordTables> t;
            t.method("Add", {"Range", "NumRows", "NumColumns"}, 3,
                     [](WordTables& self, std::span<const OleVariant> p) {
                         // A non-object or an object of another class is a type mismatch.
                         const auto* range =
                             p[0].isObject() ? dynamic_cast<const WordRange*>(p[0].object().get())
                                             : nullptr;
                         if (!range)
                             throw AutomationFault(OleCode::typeMismatch);
                         // The range must belong to this very document state, not just to a
                         // document with the same content.
                         if (range->documentState() != self.m_document.get())
                             refuse("The specified range is not from the correct document or "
                                    "story.");
                         if (!range->isWholeDocument())
                             refuse("This server does not put a table inside a table cell.");
                         // addTable throws for bad sizes before changing the document, so a
                         // refused Add leaves the document as it was.
                         WordTable& added = self.model().addTable(p[1].toInt32(), p[2].toInt32());
                         return OleVariant(std::make_shared<WordTableObject>(
                             self.m_server, self.m_document, &added));
                     });
            return t;
        }();
        return table;
    }
};

class WordPageSetup : public WordObject {
public:
    WordPageSetup(std::shared_ptr<WordServerState> server,
                  std::shared_ptr<WordDocumentState> document)
        : WordObject(members(), std::move(server), std::move(document)) {}

private:
    static const DispatchTable<WordPageSetup>& members() {
        static const DispatchTable<WordPageSetup> table = [] {
            DispatchTable<WordPageSetup> t;
            t.property(
                "Orientation",
                [](WordPageSetup& self) {
                    // The enum's values are the word processor's own 0 and 1.
                    return OleVariant(static_cast<std::int32_t>(self.model().orientation()));
                },
                [](WordPageSetup& self, const OleVariant& value) {
                    // Only 0 and 1 are taken; anything else leaves the orientation as it was.
                    const std::int32_t orientation = value.toInt32();
                    if (orientation != static_cast<int>(WordOrientation::Portrait) &&
                        orientation != static_cast<int>(WordOrientation::Landscape))
                        refuse("Value out of range");
                    self.model().setOrientation(static_cast<WordOrientation>(orientation));
                });
            return t;
        }();
        return table;
    }
};

class WordDocumentObject : public WordObject {
public:
    WordDocumentObject(std::shared_ptr<WordServerState> server,
                       std::shared_ptr<WordDocumentState> document)
        : WordObject(members(), std::move(server), std::move(document)) {}

private:
    // A missing SaveChanges counts as wdPromptToSaveChanges, which closes without writing, the
    // same as wdDoNotSaveChanges. If the save or the value check throws, closeDocument is not
    // reached and the document stays open.
    static OleVariant close(WordDocumentObject& self, std::span<const OleVariant> p) {
        const std::int32_t save = p[0].isMissing() ? wdPromptToSaveChanges : p[0].toInt32();
        if (save == wdSaveChanges) {
            if (self.m_document->savedName.empty())
                refuse("The document has no file name to save it under.");
            self.model().saveAs(self.m_document->savedName);
        } else if (save != wdDoNotSaveChanges && save != wdPromptToSaveChanges) {
            refuse("Value out of range");
        }
        closeDocument(*self.m_server, self.m_document);
        return {};
    }

    static const DispatchTable<WordDocumentObject>& members() {
        static const DispatchTable<WordDocumentObject> table = [] {
            DispatchTable<WordDocumentObject> t;
            t.member("Range", [](WordDocumentObject& self) {
                return OleVariant(std::make_shared<WordRange>(self.m_server, self.m_document));
            });
            t.member("PageSetup", [](WordDocumentObject& self) {
                return OleVariant(std::make_shared<WordPageSetup>(self.m_server, self.m_document));
            });
            t.member("Tables", [](WordDocumentObject& self) {
                return OleVariant(std::make_shared<WordTables>(self.m_server, self.m_document));
            });
            // savedName changes only after saveAs returns, so a failed save keeps the name from
            // before.
            t.method("SaveAs", {"FileName"}, 1,
                     [](WordDocumentObject& self, std::span<const OleVariant> p) {
                         const std::string fileName = p[0].toString();
                         if (fileName.empty())
                             refuse("The file name is empty.");
                         self.model().saveAs(fileName);
                         self.m_document->savedName = fileName;
                         return OleVariant();
                     });
            // All three parameters are optional, and only SaveChanges is read.
            t.method("Close", {"SaveChanges", "OriginalFormat", "RouteDocument"}, 0, close);
            return t;
        }();
        return table;
    }
};

class WordDocuments : public WordObject {
public:
    explicit WordDocuments(std::shared_ptr<WordServerState> server)
        : WordObject(members(), std::move(server), {}) {}

private:
    static const DispatchTable<WordDocuments>& members() {
        static const DispatchTable<WordDocuments> table = [] {
            DispatchTable<WordDocuments> t;
            // The new document is appended to the open list, so it becomes ActiveDocument.
            t.member("Add", [](WordDocuments& self) {
                auto document = std::make_shared<WordDocumentState>();
                self.m_server->documents.push_back(document);
                return OleVariant(std::make_shared<WordDocumentObject>(self.m_server, document));
            });
            return t;
        }();
        return table;
    }
};

} // namespace

WordApplication::WordApplication()
    : DispatchObject(members())
    , m_state(std::make_shared<WordServerState>()) {}

const DispatchObject::MemberTable& WordApplication::members() {
    static const DispatchTable<WordApplication> table = [] {
        DispatchTable<WordApplication> t;
        t.property(
            "Visible", [](WordApplication& self) { return OleVariant(self.m_state->visible); },
            [](WordApplication& self, const OleVariant& value) {
                self.m_state->visible = value.toBool();
            });
        t.member("Documents", [](WordApplication& self) {
            return OleVariant(std::make_shared<WordDocuments>(self.m_state));
        });
        // The newest open document. Each call makes a new object over the same shared state.
        t.member("ActiveDocument", [](WordApplication& self) {
            if (self.m_state->documents.empty())
                refuse("This command is not available because no document is open.");
            return OleVariant(
                std::make_shared<WordDocumentObject>(self.m_state, self.m_state->documents.back()));
        });
        // Closes every open document, newest first, without saving, and ignores its arguments.
        // Then every later call on any object is refused.
        t.method("Quit", {"SaveChanges", "OriginalFormat", "RouteDocument"}, 0,
                 [](WordApplication& self, std::span<const OleVariant>) {
                     WordServerState& state = *self.m_state;
                     while (!state.documents.empty())
                         closeDocument(state, state.documents.back());
                     state.quit = true;
                     return OleVariant();
                 });
        return t;
    }();
    return table;
}

WordApplication::~WordApplication() = default;

// Once Quit has run, the application itself refuses calls too.
void WordApplication::checkAvailable() const {
    checkServer(*m_state);
}

bool WordApplication::visible() const {
    return m_state->visible;
}

bool WordApplication::hasQuit() const {
    return m_state->quit;
}

std::size_t WordApplication::documentCount() const {
    return m_state->documents.size();
}

// Indexes the open documents in order of Add; at() throws std::out_of_range past the end.
const WordDocument& WordApplication::document(std::size_t index) const {
    return m_state->documents.at(index)->document;
}

// Each creation makes a new application with its own state, so applications share no documents.
void registerWordServer(AutomationRegistry& registry) {
    registry.registerServer(WordApplication::progId,
                            [] { return std::make_shared<WordApplication>(); });
}
