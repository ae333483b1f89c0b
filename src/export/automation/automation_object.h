#pragma once

#include "export/automation/ole_variant.h"

#include <span>
#include <string>
#include <string_view>

// An automation object: a server's object whose members are resolved by name
// at every call, as late-bound automation does. Names compare without regard
// to ASCII case ("visible" reaches "Visible").
//
// Callers use get(), put() and call(); a server implements invoke(). Every
// failure reaches the caller as EOleError with the layer's message
// (ole_error.h): a server reports an unknown name or its own failure by
// throwing AutomationFault; any other std::exception escaping invoke() is
// reported with its what() text as the server's description.
//
// Kinds of call:
//   Get     a member read (property get; a read without arguments is the
//           platform's combined method-or-property read), optionally with
//           arguments (Range("B7"))
//   Put     a property assignment of one value
//   Method  a method call with positional and named arguments
//
// Ownership: objects are shared (std::shared_ptr); a variant holding a
// reference keeps the object alive. Threads: one thread at a time.

enum class InvokeKind { Get, Put, Method };

// "get", "put" or "method".
const char* invokeKindName(InvokeKind kind);

// True when the two member (or argument, or programmatic) names are equal
// ignoring ASCII case.
bool sameOleName(std::string_view a, std::string_view b);

class AutomationObject : public std::enable_shared_from_this<AutomationObject> {
public:
    virtual ~AutomationObject() = default;

    // Reads member `name`, with optional arguments.
    OleVariant get(std::string_view name, ArgList args = {});
    // Assigns value to member `name` (the value may be passed by reference).
    void put(std::string_view name, OleArg value);
    // Calls method `name` with positional and named arguments.
    OleVariant call(std::string_view name, ArgList args = {}, NamedArgList named = {});
    // Get and Method with positional arguments where they lie.
    OleVariant get(std::string_view name, std::span<const OleArg> args);
    OleVariant call(std::string_view name, std::span<const OleArg> args);

protected:
    // Carries out one call. For Put, args holds exactly the value. Arguments
    // come in the caller's order; by-reference ones can be assigned through
    // OleArg::setValue(). Throws AutomationFault::unknownName() for a name the
    // object does not know, AutomationFault for any other failure.
    virtual OleVariant invoke(std::string_view name, InvokeKind kind, std::span<const OleArg> args,
                              std::span<const NamedArg> named) = 0;

private:
    OleVariant dispatch(std::string_view name, InvokeKind kind, std::span<const OleArg> args,
                        std::span<const NamedArg> named);
};
