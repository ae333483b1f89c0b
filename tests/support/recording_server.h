#pragma once

#include "export/automation/automation_registry.h"
#include "export/automation/ole_error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A recording automation server for tests: it stands in for the word
// processor and the spreadsheet, accepts every member name, and logs every
// call made on it or on the objects it hands out.
//
// Objects. The application object has the path "app". Every Get and Method
// returns a new stub object whose path is the caller's path, a dot and the
// member name as called ("app.ActiveDocument.Tables"), so chains of any
// depth work; Put returns nothing.
//
// Log. One line per call, in call order, rendered as
//   <path>.<member>(<kind>[, [<arg>, <arg>, ...]])[ -> failed]
// where kind is get, put or method; the argument list is left out for a
// call without arguments, and a put's value is its one argument. An argument
// renders as
//   [<name>:=][&]<type>[:<value>]
//   name   the name of a named argument (Format:=int:18)
//   &      passed by reference
//   type   empty, null, bool, int, double, str, obj, missing
//   value  bool true/false; int decimal; double shortest round-trip text;
//          str in double quotes with \" \\ and \xHH for bytes below 0x20 or
//          from 0x7F; obj the object's path
// Examples:
//   app.Visible(put, [bool:false])
//   app.Documents(get)
//   app.ActiveDocument.Tables.Add(method, [obj:app.ActiveDocument.Range, int:3, &int:13])
//   app.ActiveDocument.Tables.Add.AutoFormat(method, [Format:=int:18])
//
// Faults. A call can be made to fail by its index in the log (0-based) or by
// member name (the bare name, or the whole dotted path, any case), on every
// matching call or on the n-th (1-based). A failing call is still logged,
// with " -> failed" appended. A fault with code OleCode::unknownName makes
// the call fail as an unknown member.
//
// Presence in a registry, per programmatic identifier:
//   Absent      not registered: attach and start fail ("Invalid class string")
//   Installed   start works, attach fails ("Operation unavailable")
//   Running     an application object is registered as running: attach
//               finds it; start makes another one
//   StartFails  registered, but starting raises the start fault
//
// Ownership: the server's state is shared by the objects it hands out and by
// the registry's factory, so it outlives whichever goes last.
// Threads: one thread at a time.

enum class ServerPresence { Absent, Installed, Running, StartFails };

// A fault that a call or the start of the server raises.
struct RecordedFault {
    std::uint32_t code = OleCode::exception;
    std::string description;
};

struct RecordedArg {
    std::string name; // a named argument's name; empty for a positional one
    bool byRef = false;
    VarType type = VarType::Empty;
    std::string value; // rendered value; empty for empty, null and missing
    std::string render() const;
};

struct RecordedCall {
    std::string path;   // the object's path, "app.ActiveDocument"
    std::string member; // the name as called
    InvokeKind kind = InvokeKind::Get;
    std::vector<RecordedArg> args;
    bool failed = false;

    std::string fullName() const { return path + "." + member; }
    std::string render() const;
};

class RecordingServer {
public:
    static constexpr const char* wordProgId = "Word.Application";
    static constexpr const char* excelProgId = "Excel.Application";

    RecordingServer();

    // Makes the server present in `registry` under both identifiers, or
    // under the one given.
    void install(AutomationRegistry& registry, ServerPresence presence = ServerPresence::Installed);
    void install(AutomationRegistry& registry, std::string_view progId, ServerPresence presence);

    void failCall(std::size_t index, RecordedFault fault);
    void failMember(std::string member, RecordedFault fault, int occurrence = 0);
    // The fault that a start raises with ServerPresence::StartFails
    // (default: "Server execution failed").
    void setStartFault(RecordedFault fault);

    const std::vector<RecordedCall>& calls() const;
    std::vector<std::string> logLines() const;
    // The log lines, each followed by '\n'.
    std::string log() const;
    // The programmatic identifiers of the servers started, in order.
    const std::vector<std::string>& starts() const;
    // Objects of this server alive now (application objects included).
    int liveObjects() const;
    // Forgets the log and the starts (fault rules stay).
    void clearLog();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The rendering of one value as the log shows it: "int:3", "str:\"a\"".
std::string renderRecordedValue(const OleVariant& value);
