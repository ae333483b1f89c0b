/*
 * An in-process automation server that imitates the parts of Excel the export uses, over an
 * in-memory SpreadsheetWorkbook. ExcelApplication owns an ExcelServerState, and each member call
 * builds a new child object (Workbooks, Workbook, Worksheet, Range, Columns, PageSetup). Each
 * child holds shared pointers to the server state and, below Workbooks, to one ExcelWorkbookState,
 * and resolves member names through a static DispatchTable built on first use. Every change to a
 * workbook clears its Saved flag; SaveAs, or Close with SaveChanges, writes through
 * SpreadsheetWorkbook::saveAs. Quit and Close set flags that checkAvailable reads, so objects
 * still held by a caller fail afterwards.
 */
#include "export/office/spreadsheet/excel_server.h"

#include "export/automation/ole_error.h"

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

// Shared by the server's list and by every object of one workbook; it stays alive after the
// workbook is closed for as long as an object holds it.
struct ExcelWorkbookState {
    SpreadsheetWorkbook workbook;
    std::string savedName; // the file of the last SaveAs; empty before
    bool saved = true;     // no change since the last save (a new workbook counts as saved)
    // Set by closeWorkbook; checkAvailable then refuses every object that still holds this state.
    bool closed = false;

    // Called after every mutation, even one that stores the value already there.
    void changed() { saved = false; }
};

struct ExcelServerState {
    bool visible = false;
    bool quit = false;
    // The last entry is the one ActiveWorkbook returns.
    std::vector<std::shared_ptr<ExcelWorkbookState>> workbooks; // open ones, in order of Add
};

namespace {

// Excel's page orientations.
constexpr std::int32_t xlPortrait = 1;
constexpr std::int32_t xlLandscape = 2;

// Raises a generic OLE exception whose text is the description.
[[noreturn]] void refuse(const std::string& description) {
    throw AutomationFault(OleCode::exception, description);
}

void checkServer(const ExcelServerState& server) {
    if (server.quit)
        throw AutomationFault(OleCode::rpcServerUnavailable);
}

// Marks the workbook closed before removing it, so objects still holding the state see the flag.
// std::erase removes by pointer equality.
void closeWorkbook(ExcelServerState& server, const std::shared_ptr<ExcelWorkbookState>& workbook) {
    workbook->closed = true;
    std::erase(server.workbooks, workbook);
}

// savedName and saved are updated only after saveAs returns, so a write that throws leaves both as
// they were.
void saveWorkbook(ExcelWorkbookState& state, const std::string& fileName) {
    if (fileName.empty())
        refuse("The file name is empty.");
    state.workbook.saveAs(fileName);
    state.savedName = fileName;
    state.saved = true;
}

// The base of every object below the application: refuses calls once the
// application quit or the object's workbook was closed.
class ExcelObject : public DispatchObject {
protected:
    // workbook is empty for the Workbooks collection; then only the server check applies and
    // model() must not be called.
    ExcelObject(const MemberTable& table, std::shared_ptr<ExcelServerState> server,
                std::shared_ptr<ExcelWorkbookState> workbook)
        : DispatchObject(table)
        , m_server(std::move(server))
        , m_workbook(std::move(workbook)) {}

    void checkAvailable() const override {
        checkServer(*m_server);
        if (m_workbook && m_workbook->closed)
            refuse("Object has been deleted.");
    }

    SpreadsheetWorkbook& model() const { return m_workbook->workbook; }

    std::shared_ptr<ExcelServerState> m_server;
    std::shared_ptr<ExcelWorkbookState> m_workbook;
};

// The cell content for an assigned value (see excel_server.h).
SpreadsheetValue cellValue(const OleVariant& value) {
    // Empty and Null clear the cell; an integer is stored as int32 and a double as double. Every
    // other variant type, such as Boolean, raises a type mismatch.
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
        return std::monostate{};
    case VarType::Integer:
        return value.toInt32();
    case VarType::Double:
        return value.toDouble();
    case VarType::String:
        return value.toString();
    default:
        throw AutomationFault(OleCode::typeMismatch);
    }
}

// Reverses cellValue: an empty cell reads back as an empty variant, and any other content as a
// variant of the same type.
OleVariant variantOf(const SpreadsheetValue& value) {
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return OleVariant();
            else
                return OleVariant(v);
        },
        value);
}

// One cell of the workbook. Its address can be changed afterwards, so that Worksheet::range can
// reuse the object.
class ExcelRange : public ExcelObject {
public:
    ExcelRange(std::shared_ptr<ExcelServerState> server,
               std::shared_ptr<ExcelWorkbookState> workbook, ExcelCellAddress address)
        : ExcelObject(members(), std::move(server), std::move(workbook))
        , m_address(address) {}

    void moveTo(ExcelCellAddress address) { m_address = address; }

private:
    static const DispatchTable<ExcelRange>& members() {
        static const DispatchTable<ExcelRange> table = [] {
            DispatchTable<ExcelRange> t;
            t.property(
                "Value",
                [](ExcelRange& self) {
                    return variantOf(self.model().cell(self.m_address.column, self.m_address.row));
                },
                [](ExcelRange& self, const OleVariant& value) {
                    // Converts the value before storing it, so a refused type leaves the cell and
                    // the Saved flag unchanged.
                    self.model().setCell(self.m_address.column, self.m_address.row,
                                         cellValue(value));
                    self.m_workbook->changed();
                });
            return t;
        }();
        return table;
    }

    ExcelCellAddress m_address;
};

class ExcelColumns : public ExcelObject {
public:
    ExcelColumns(std::shared_ptr<ExcelServerState> server,
                 std::shared_ptr<ExcelWorkbookState> workbook)
        : ExcelObject(members(), std::move(server), std::move(workbook)) {}

private:
    static const DispatchTable<ExcelColumns>& members() {
        static const DispatchTable<ExcelColumns> table = [] {
            DispatchTable<ExcelColumns> t;
            t.member("AutoFit", [](ExcelColumns& self) {
                // Fits every column of the sheet and counts as a change.
                self.model().autoFit();
                self.m_workbook->changed();
                return OleVariant();
            });
            return t;
        }();
        return table;
    }
};

class ExcelPageSetup : public ExcelObject {
public:
    ExcelPageSetup(std::shared_ptr<ExcelServerState> server,
                   std::shared_ptr<ExcelWorkbookState> workbook)
        : ExcelObject(members(), std::move(server), std::move(workbook)) {}

private:
    static const DispatchTable<ExcelPageSetup>& members() {
        static const DispatchTable<ExcelPageSetup> table = [] {
            DispatchTable<ExcelPageSetup> t;
            t.property(
                "Orientation",
                [](ExcelPageSetup& self) {
                    // Reports every orientation other than landscape as portrait (1).
                    return OleVariant(self.model().orientation() ==
                                              SpreadsheetOrientation::Landscape
                                          ? xlLandscape
                                          : xlPortrait);
                },
                [](ExcelPageSetup& self, const OleVariant& value) {
                    // Any value other than 1 or 2, for example 3, is refused before the model or
                    // the Saved flag changes.
                    const std::int32_t orientation = value.toInt32();
                    if (orientation != xlPortrait && orientation != xlLandscape)
                        refuse("Unable to set the Orientation property of the PageSetup class");
                    self.model().setOrientation(orientation == xlLandscape
                                                    ? SpreadsheetOrientation::Landscape
                                                    : SpreadsheetOrientation::Portrait);
                    self.m_workbook->changed();
                });
            return t;
        }();
        return table;
    }
};

// Each ActiveSheet call creates a new worksheet object, so the reused range below belongs to one
// worksheet object only.
class ExcelWorksheet : public ExcelObject {
public:
    ExcelWorksheet(std::shared_ptr<ExcelServerState> server,
                   std::shared_ptr<ExcelWorkbookState> workbook)
        : ExcelObject(members(), std::move(server), std::move(workbook)) {}

private:
    // A string argument is read in place without a copy; any other type is converted into
    // converted, and text refers to that copy. For "b7" the parser yields column 2, row 7.
    static OleVariant range(ExcelWorksheet& self, std::span<const OleVariant> p) {
        std::string converted;
        const std::string& text =
            p[0].type() == VarType::String ? p[0].stringValue() : (converted = p[0].toString());
        const std::optional<ExcelCellAddress> address = parseExcelCellAddress(text);
        if (!address) {
            refuse("'" + text +
                   "' is not a cell address: the server takes column letters A to ZZ followed by "
                   "a row number from 1 to " +
                   std::to_string(SpreadsheetWorkbook::maxRows));
        }
        // The export asks for a range for every value it writes and releases
        // it before the next: the last one, when nobody holds it any more, is
        // handed out again for the new address (no caller can tell it from a
        // new object, as none holds the old).
        if (self.m_range && self.m_range.use_count() == 1)
            self.m_range->moveTo(*address);
        else
            self.m_range = std::make_shared<ExcelRange>(self.m_server, self.m_workbook, *address);
        // The variant shares m_range, so use_count stays above 1 while a caller holds the result;
        // that is what prevents reuse.
        return OleVariant(self.m_range);
    }

    static const DispatchTable<ExcelWorksheet>& members() {
        static const DispatchTable<ExcelWorksheet> table = [] {
            DispatchTable<ExcelWorksheet> t;
            // A new PageSetup for each access; all of them edit the same workbook model.
            t.member("PageSetup", [](ExcelWorksheet& self) {
                return OleVariant(std::make_shared<ExcelPageSetup>(self.m_server, self.m_workbook));
            });
            t.method("Range", {"Cell1"}, 1, range);
            t.member("Columns", [](ExcelWorksheet& self) {
                return OleVariant(std::make_shared<ExcelColumns>(self.m_server, self.m_workbook));
            });
            return t;
        }();
        return table;
    }

    std::shared_ptr<ExcelRange> m_range; // the last range handed out
};

class ExcelWorkbookObject : public ExcelObject {
public:
    ExcelWorkbookObject(std::shared_ptr<ExcelServerState> server,
                        std::shared_ptr<ExcelWorkbookState> workbook)
        : ExcelObject(members(), std::move(server), std::move(workbook)) {}

private:
    // Saves only when SaveChanges is given and true. A given Filename wins over the last SaveAs
    // name, and without either the call is refused. A refusal or a failed save throws before
    // closeWorkbook, so the workbook stays open.
    static OleVariant close(ExcelWorkbookObject& self, std::span<const OleVariant> p) {
        if (!p[0].isMissing() && p[0].toBool()) {
            if (!p[1].isMissing())
                saveWorkbook(*self.m_workbook, p[1].toString());
            else if (!self.m_workbook->savedName.empty())
                saveWorkbook(*self.m_workbook, self.m_workbook->savedName);
            else
                refuse("The workbook has no file name to save it under.");
        }
        closeWorkbook(*self.m_server, self.m_workbook);
        return {};
    }

    static const DispatchTable<ExcelWorkbookObject>& members() {
        static const DispatchTable<ExcelWorkbookObject> table = [] {
            DispatchTable<ExcelWorkbookObject> t;
            t.member("ActiveSheet", [](ExcelWorkbookObject& self) {
                return OleVariant(std::make_shared<ExcelWorksheet>(self.m_server, self.m_workbook));
            });
            t.method("SaveAs", {"Filename"}, 1,
                     [](ExcelWorkbookObject& self, std::span<const OleVariant> p) {
                         // The argument goes through toString; an empty result is refused by
                         // saveWorkbook.
                         saveWorkbook(*self.m_workbook, p[0].toString());
                         return OleVariant();
                     });
            t.property(
                "Saved",
                [](ExcelWorkbookObject& self) { return OleVariant(self.m_workbook->saved); },
                [](ExcelWorkbookObject& self, const OleVariant& value) {
                    // Only sets the flag; nothing is written, and the next change clears it again.
                    self.m_workbook->saved = value.toBool();
                });
            t.method("Close", {"SaveChanges", "Filename", "RouteWorkbook"}, 0, close);
            return t;
        }();
        return table;
    }
};

class ExcelWorkbooks : public ExcelObject {
public:
    // Holds no workbook, so its calls fail only after Quit.
    explicit ExcelWorkbooks(std::shared_ptr<ExcelServerState> server)
        : ExcelObject(members(), std::move(server), {}) {}

private:
    static const DispatchTable<ExcelWorkbooks>& members() {
        static const DispatchTable<ExcelWorkbooks> table = [] {
            DispatchTable<ExcelWorkbooks> t;
            t.member("Add", [](ExcelWorkbooks& self) {
                // A new workbook starts as saved and, being appended last, becomes the active one.
                auto workbook = std::make_shared<ExcelWorkbookState>();
                self.m_server->workbooks.push_back(workbook);
                return OleVariant(std::make_shared<ExcelWorkbookObject>(self.m_server, workbook));
            });
            return t;
        }();
        return table;
    }
};

} // namespace

// Worked examples: "AA12" has 2 letters and digits "12", so column 1*26+1 = 27 and row 12; "ZZ1"
// gives column 26*26+26 = 702. "$A$1" and "[A1" have no leading letter, and "A1:B2" fails at ':'.
std::optional<ExcelCellAddress> parseExcelCellAddress(std::string_view address) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Case-insensitive: 'a' and 'A' both give 1, since every uppercase letter codes below 'a'.
    auto letterValue = [](char c) { return (c >= 'a' ? c - 'a' : c - 'A') + 1; };
    std::size_t letters = 0;
    while (letters < address.size() && isLetter(address[letters]))
        ++letters;
    if (letters < 1 || letters > 2)
        return std::nullopt;
    const std::string_view digits = address.substr(letters);
    // A leading zero ("A0", "A07") is refused. At most 7 digits keep row below 10,000,000, so it
    // cannot overflow int before the maxRows check.
    if (digits.empty() || digits.size() > 7 || digits.front() == '0')
        return std::nullopt;
    int row = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        row = row * 10 + (c - '0');
    }
    if (row > SpreadsheetWorkbook::maxRows)
        return std::nullopt;
    int column = letterValue(address[0]);
    if (letters == 2)
        column = column * 26 + letterValue(address[1]);
    return ExcelCellAddress{column, row};
}

ExcelApplication::ExcelApplication()
    : DispatchObject(members())
    , m_state(std::make_shared<ExcelServerState>()) {}

const DispatchObject::MemberTable& ExcelApplication::members() {
    static const DispatchTable<ExcelApplication> table = [] {
        DispatchTable<ExcelApplication> t;
        t.property(
            "Visible", [](ExcelApplication& self) { return OleVariant(self.m_state->visible); },
            [](ExcelApplication& self, const OleVariant& value) {
                self.m_state->visible = value.toBool();
            });
        // A new collection object for each access, sharing the same server state.
        t.member("WorkBooks", [](ExcelApplication& self) {
            return OleVariant(std::make_shared<ExcelWorkbooks>(self.m_state));
        });
        // The last workbook still open; once it is closed, the one added before it becomes active.
        t.member("ActiveWorkbook", [](ExcelApplication& self) {
            if (self.m_state->workbooks.empty())
                refuse("No workbook is open.");
            return OleVariant(std::make_shared<ExcelWorkbookObject>(
                self.m_state, self.m_state->workbooks.back()));
        });
        // Closes the workbooks from the last one backwards without saving. quit is set afterwards,
        // and every later availability check then fails with "The RPC server is unavailable".
        t.member("Quit", [](ExcelApplication& self) {
            ExcelServerState& state = *self.m_state;
            while (!state.workbooks.empty())
                closeWorkbook(state, state.workbooks.back());
            state.quit = true;
            return OleVariant();
        });
        return t;
    }();
    return table;
}

ExcelApplication::~ExcelApplication() = default;

// The application has no workbook of its own, so only Quit can make it unavailable.
void ExcelApplication::checkAvailable() const {
    checkServer(*m_state);
}

bool ExcelApplication::visible() const {
    return m_state->visible;
}

bool ExcelApplication::hasQuit() const {
    return m_state->quit;
}

std::size_t ExcelApplication::workbookCount() const {
    return m_state->workbooks.size();
}

// at() throws std::out_of_range for an index at or past workbookCount().
const SpreadsheetWorkbook& ExcelApplication::workbook(std::size_t index) const {
    return m_state->workbooks.at(index)->workbook;
}

bool ExcelApplication::workbookSaved(std::size_t index) const {
    return m_state->workbooks.at(index)->saved;
}

// The factory makes a new application with its own state on each call, so servers never share
// workbooks.
void registerExcelServer(AutomationRegistry& registry) {
    registry.registerServer(ExcelApplication::progId,
                            [] { return std::make_shared<ExcelApplication>(); });
}
