#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The automation variant and the arguments of a member call.
//
// OleVariant holds one of:
//   Empty     unassigned (a new variant; a released server reference)
//   Null      the automation null value (a field without a value)
//   Boolean   true or false (the platform sends true as all bits set)
//   Integer   a signed 32-bit integer
//   Double    a double-precision number
//   String    text as bytes in the system's 8-bit code page (Windows-1252);
//             a server that needs Unicode decodes it
//   Object    a shared reference to an AutomationObject
//   Missing   the marker for an omitted optional argument
// Only these kinds exist: other integer widths do not convert implicitly
// (cast to std::int32_t), so a 64-bit count cannot be truncated unseen.
//
// An OleArg is one argument of a call, passed by value (a copy of a variant)
// or by reference (a pointer to the caller's variant, which the server may
// assign to: byRef()). A by-reference argument refers to a variable that
// REQUIRES: outlives the call.
//
// Threads: none of this is thread-safe; automation runs on one thread.

class AutomationObject;
class OleArg;
struct NamedArg;
using ArgList = std::vector<OleArg>;
using NamedArgList = std::vector<NamedArg>;

enum class VarType { Empty, Null, Boolean, Integer, Double, String, Object, Missing };

// The kind's name as tests and logs show it: "empty", "null", "bool", "int",
// "double", "str", "obj", "missing".
const char* varTypeName(VarType type);

class OleVariant {
public:
    OleVariant() = default;
    OleVariant(bool value)
        : m_type(VarType::Boolean)
        , m_value(value) {}
    OleVariant(std::int32_t value)
        : m_type(VarType::Integer)
        , m_value(value) {}
    OleVariant(double value)
        : m_type(VarType::Double)
        , m_value(value) {}
    OleVariant(std::string value)
        : m_type(VarType::String)
        , m_value(std::move(value)) {}
    OleVariant(std::string_view value)
        : OleVariant(std::string(value)) {}
    OleVariant(const char* value)
        : OleVariant(std::string(value)) {}
    // An object reference; a null pointer gives Empty.
    template <std::derived_from<AutomationObject> T> OleVariant(std::shared_ptr<T> object) {
        if (object) {
            m_type = VarType::Object;
            m_value = std::shared_ptr<AutomationObject>(std::move(object));
        }
    }
    // Integers of other widths must be cast explicitly to std::int32_t.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, std::int32_t>) OleVariant(T)
    = delete;
    // A raw pointer would otherwise turn into a Boolean.
    template <typename T>
    requires(!std::same_as<std::remove_cv_t<T>, char>) OleVariant(T*)
    = delete;

    static OleVariant null();
    static OleVariant missing();

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isMissing() const { return m_type == VarType::Missing; }
    bool isObject() const { return m_type == VarType::Object; }

    // Coercions in the manner of the platform's variant conversion. Each
    // throws EOleError "Type mismatch" (OleCode::typeMismatch) for a kind
    // that does not convert, and "Out of present range" (OleCode::overflow)
    // for a number that does not fit.
    //   toBool:   Empty false; Integer/Double non-zero; String "true"/"false"
    //             (any case) or a number.
    //   toInt32:  Empty 0; Boolean -1/0; Double rounded half to even;
    //             String a decimal number (blanks around it allowed).
    //   toDouble: Empty 0; Boolean -1/0; Integer; String a number with '.'.
    //   toString: Empty ""; Boolean "True"/"False"; Integer decimal; Double
    //             with up to 15 significant digits and '.'.
    // Null, Missing and Object convert to nothing.
    bool toBool() const;
    std::int32_t toInt32() const;
    double toDouble() const;
    std::string toString() const;
    // The text of a String without a copy. REQUIRES: type() == VarType::String.
    const std::string& stringValue() const { return std::get<std::string>(m_value); }

    // The object reference; throws EOleError "Variant does not reference an
    // automation object" unless isObject().
    const std::shared_ptr<AutomationObject>& object() const;

    // Calls on the referenced object (the chain helper):
    //   app.get("ActiveDocument").get("Range").get("Font").put("Name", "Arial");
    // Each throws EOleError "Variant does not reference an automation object"
    // unless isObject(), and otherwise what AutomationObject's call throws.
    // (Overloads rather than default arguments: OleArg and NamedArg are
    // still incomplete here, which clang refuses in a default argument.)
    OleVariant get(std::string_view name) const;
    OleVariant get(std::string_view name, ArgList args) const;
    void put(std::string_view name, OleArg value) const;
    OleVariant call(std::string_view name) const;
    OleVariant call(std::string_view name, ArgList args) const;
    OleVariant call(std::string_view name, ArgList args, NamedArgList named) const;
    // The same with the arguments written in braces, get("Range", {"A1"}):
    // they are passed where they lie, without a vector made for each call
    // (an export makes a few calls a cell).
    OleVariant get(std::string_view name, std::initializer_list<OleArg> args) const;
    OleVariant call(std::string_view name, std::initializer_list<OleArg> args) const;

    // Same kind and value; objects compare by identity.
    friend bool operator==(const OleVariant& a, const OleVariant& b);

private:
    VarType m_type = VarType::Empty;
    std::variant<std::monostate, bool, std::int32_t, double, std::string,
                 std::shared_ptr<AutomationObject>>
        m_value;
};

// One positional argument (or a put's value): by value or by reference.
class OleArg {
public:
    // By value: anything an OleVariant is made from.
    template <typename T>
    requires std::constructible_from<OleVariant, T&&> &&
        (!std::same_as<std::remove_cvref_t<T>, OleArg>)OleArg(T&& value)
        : m_value(std::forward<T>(value)) {}

    // By reference to the caller's variable. REQUIRES: target outlives the call.
    static OleArg byRef(OleVariant& target);

    bool isByRef() const { return m_target != nullptr; }
    // The argument's current value (read through the reference).
    const OleVariant& value() const { return m_target ? *m_target : m_value; }
    // The server's write-back: assigns the caller's variable when passed by
    // reference; a by-value argument is a copy, so the caller sees nothing.
    void setValue(OleVariant value) const;

private:
    OleArg() = default;

    OleVariant m_value;
    OleVariant* m_target = nullptr;
};

inline OleArg byRef(OleVariant& target) {
    return OleArg::byRef(target);
}

// A named argument: Table.AutoFormat(Format := 18).
struct NamedArg {
    std::string name;
    OleArg value;
};

inline OleVariant OleVariant::get(std::string_view name) const {
    return get(name, ArgList{});
}

inline OleVariant OleVariant::call(std::string_view name) const {
    return call(name, ArgList{}, NamedArgList{});
}

inline OleVariant OleVariant::call(std::string_view name, ArgList args) const {
    return call(name, std::move(args), NamedArgList{});
}
