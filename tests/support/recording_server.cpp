/*
 * Stub automation objects log each call into one shared State, and a call throws a scripted fault
 * when a rule picks it. Any call that is not a Put answers with a fresh RecordingObject whose path
 * extends the caller's. The registry factory and the running object share that same State, so all
 * of them feed one log. faultFor must run before the call is appended, because index rules compare
 * against the log's current size. renderRecordedValue and the two render methods turn the log into
 * text.
 */
#include "support/recording_server.h"

#include <charconv>
#include <cstdio>

// Held through a shared_ptr by the server, by every RecordingObject and by the registry factories,
// so it lives until the last of them is gone.
struct RecordingServer::State {
    // A by-index rule uses only index; a by-member rule uses member, occurrence and seen.
    struct Rule {
        bool byIndex = false;
        std::size_t index = 0;
        std::string member;
        int occurrence = 0; // 0: every matching call
        int seen = 0;       // matching calls so far
        RecordedFault fault;
    };

    std::vector<RecordedCall> calls;
    std::vector<std::string> starts;
    std::vector<Rule> rules;
    RecordedFault startFault{OleCode::serverExecFailure, {}};
    // Raised by each RecordingObject constructor and lowered by its destructor, including the
    // running application object.
    int liveObjects = 0;

    // The fault for the call about to be logged at calls.size(), if any.
    const RecordedFault* faultFor(const RecordedCall& call) {
        // The first rule in insertion order that picks the call supplies the fault, but every
        // matching member rule still counts the call in seen. So an occurrence keeps advancing
        // even while an earlier rule wins. Example: failMember("Add", f, 2) leaves the first Add
        // call alone (seen 1), fails the second (seen 2) and no later one.
        const RecordedFault* result = nullptr;
        for (Rule& rule : rules) {
            if (rule.byIndex) {
                // calls.size() is the index this call will get, because invoke looks the fault up
                // before appending the call.
                if (rule.index == calls.size() && !result)
                    result = &rule.fault;
                continue;
            }
            if (!sameOleName(rule.member, call.member) &&
                !sameOleName(rule.member, call.fullName()))
                continue;
            ++rule.seen;
            if ((rule.occurrence == 0 || rule.occurrence == rule.seen) && !result)
                result = &rule.fault;
        }
        return result;
    }
};

namespace {

class RecordingObject : public AutomationObject {
public:
    RecordingObject(std::shared_ptr<RecordingServer::State> state, std::string path)
        : m_state(std::move(state))
        , m_path(std::move(path)) {
        ++m_state->liveObjects;
    }
    ~RecordingObject() override { --m_state->liveObjects; }

    const std::string& path() const { return m_path; }

protected:
    OleVariant invoke(std::string_view name, InvokeKind kind, std::span<const OleArg> args,
                      std::span<const NamedArg> named) override {
        RecordedCall call;
        call.path = m_path;
        call.member = std::string(name);
        call.kind = kind;
        // Positional arguments come first and named ones follow, so a named argument always
        // renders after the positional ones whatever order the caller meant.
        for (const OleArg& arg : args)
            call.args.push_back(record({}, arg));
        for (const NamedArg& arg : named)
            call.args.push_back(record(arg.name, arg.value));
        const RecordedFault* fault = m_state->faultFor(call);
        // A failing call is still appended before the throw, so the log and later index rules
        // count it.
        call.failed = fault != nullptr;
        m_state->calls.push_back(call);
        if (fault)
            throw AutomationFault(fault->code, fault->description);
        if (kind == InvokeKind::Put)
            return {};
        // The child's path is the call's full name, for example "app.Documents", so chained calls
        // build dotted paths.
        return OleVariant(std::make_shared<RecordingObject>(m_state, call.fullName()));
    }

private:
    // Keeps only the text after the first colon of the rendering. The type name before it has no
    // colon, so a string value holding colons survives whole. Empty, null and missing render
    // without a colon and leave value empty.
    static RecordedArg record(const std::string& name, const OleArg& arg) {
        RecordedArg recorded;
        recorded.name = name;
        recorded.byRef = arg.isByRef();
        recorded.type = arg.value().type();
        const std::string text = renderRecordedValue(arg.value());
        const auto colon = text.find(':');
        if (colon != std::string::npos)
            recorded.value = text.substr(colon + 1);
        return recorded;
    }

    std::shared_ptr<RecordingServer::State> m_state;
    std::string m_path;
};

std::string quote(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            result += buffer;
        } else {
            result += c;
        }
    }
    result += '"';
    return result;
}

} // namespace

std::string renderRecordedValue(const OleVariant& value) {
    const std::string type = varTypeName(value.type());
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing:
        return type;
    case VarType::Boolean:
        return type + (value.toBool() ? ":true" : ":false");
    case VarType::Integer:
        return type + ":" + std::to_string(value.toInt32());
    case VarType::Double: {
        char buffer[64];
        // std::to_chars with no format gives the shortest text that reads back to the same double,
        // for example 0.5 as "0.5".
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble());
        return type + ":" + std::string(buffer, result.ptr);
    }
    case VarType::String:
        return type + ":" + quote(value.toString());
    case VarType::Object: {
        const auto* recorded = dynamic_cast<const RecordingObject*>(value.object().get());
        // An object from another source shows as "?" because it has no recording path.
        return type + ":" + (recorded ? recorded->path() : std::string("?"));
    }
    }
    return type;
}

std::string RecordedArg::render() const {
    std::string result;
    if (!name.empty())
        result += name + ":=";
    if (byRef)
        result += '&';
    result += varTypeName(type);
    // A str argument always gets its colon, even when its stored value is empty.
    if (!value.empty() || type == VarType::String)
        result += ":" + value;
    return result;
}

std::string RecordedCall::render() const {
    std::string result = fullName() + "(" + invokeKindName(kind);
    if (!args.empty()) {
        result += ", [";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0)
                result += ", ";
            result += args[i].render();
        }
        result += "]";
    }
    result += ")";
    if (failed)
        result += " -> failed";
    return result;
}

RecordingServer::RecordingServer()
    : m_state(std::make_shared<State>()) {}

void RecordingServer::install(AutomationRegistry& registry, ServerPresence presence) {
    install(registry, wordProgId, presence);
    install(registry, excelProgId, presence);
}

void RecordingServer::install(AutomationRegistry& registry, std::string_view progId,
                              ServerPresence presence) {
    if (presence == ServerPresence::Absent) {
        registry.unregisterServer(progId);
        return;
    }
    const std::string id(progId);
    const bool startFails = presence == ServerPresence::StartFails;
    // The factory copies the shared state, not the server. It reads the start fault only when a
    // start happens, so a setStartFault after install still takes effect.
    registry.registerServer(id, [state = m_state, id, startFails]() {
        if (startFails)
            throw AutomationFault(state->startFault.code, state->startFault.description);
        // Only a successful start is listed; a start that fails throws first.
        state->starts.push_back(id);
        return std::make_shared<RecordingObject>(state, "app");
    });
    // The running object is created now, so it counts in liveObjects from install on.
    if (presence == ServerPresence::Running)
        registry.registerActiveObject(id, std::make_shared<RecordingObject>(m_state, "app"));
    else
        registry.revokeActiveObject(id);
}

// The index counts positions in the current log, which clearLog empties, so indices start again
// from 0 after a clear.
void RecordingServer::failCall(std::size_t index, RecordedFault fault) {
    State::Rule rule;
    rule.byIndex = true;
    rule.index = index;
    rule.fault = std::move(fault);
    m_state->rules.push_back(std::move(rule));
}

void RecordingServer::failMember(std::string member, RecordedFault fault, int occurrence) {
    State::Rule rule;
    rule.member = std::move(member);
    rule.occurrence = occurrence;
    rule.fault = std::move(fault);
    m_state->rules.push_back(std::move(rule));
}

void RecordingServer::setStartFault(RecordedFault fault) {
    m_state->startFault = std::move(fault);
}

const std::vector<RecordedCall>& RecordingServer::calls() const {
    return m_state->calls;
}

std::vector<std::string> RecordingServer::logLines() const {
    std::vector<std::string> lines;
    lines.reserve(m_state->calls.size());
    for (const RecordedCall& call : m_state->calls)
        lines.push_back(call.render());
    return lines;
}

std::string RecordingServer::log() const {
    std::string text;
    for (const RecordedCall& call : m_state->calls)
        text += call.render() + "\n";
    return text;
}

const std::vector<std::string>& RecordingServer::starts() const {
    return m_state->starts;
}

int RecordingServer::liveObjects() const {
    return m_state->liveObjects;
}

// Rules and their seen counters survive, so an occurrence rule goes on counting across a clear.
void RecordingServer::clearLog() {
    m_state->calls.clear();
    m_state->starts.clear();
}
