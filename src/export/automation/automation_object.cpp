#include "export/automation/automation_object.h"

#include "base/file_error.h"
#include "export/automation/ole_error.h"

const char* invokeKindName(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::Get:
        return "get";
    case InvokeKind::Put:
        return "put";
    case InvokeKind::Method:
        return "method";
    }
    return "?";
}

bool sameOleName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

namespace {

bool holds(const AutomationObject* object, const OleArg& arg) {
    return arg.isByRef() && arg.value().isObject() && arg.value().object().get() == object;
}

bool refersTo(const AutomationObject* object, std::span<const OleArg> args,
              std::span<const NamedArg> named) {
    for (const OleArg& arg : args) {
        if (holds(object, arg))
            return true;
    }
    for (const NamedArg& arg : named) {
        if (holds(object, arg.value))
            return true;
    }
    return false;
}

} // namespace

OleVariant AutomationObject::get(std::string_view name, ArgList args) {
    return dispatch(name, InvokeKind::Get, args, {});
}

void AutomationObject::put(std::string_view name, OleArg value) {
    dispatch(name, InvokeKind::Put, std::span<const OleArg>(&value, 1), {});
}

OleVariant AutomationObject::call(std::string_view name, ArgList args, NamedArgList named) {
    return dispatch(name, InvokeKind::Method, args, named);
}

OleVariant AutomationObject::get(std::string_view name, std::span<const OleArg> args) {
    return dispatch(name, InvokeKind::Get, args, {});
}

OleVariant AutomationObject::call(std::string_view name, std::span<const OleArg> args) {
    return dispatch(name, InvokeKind::Method, args, {});
}

OleVariant AutomationObject::dispatch(std::string_view name, InvokeKind kind,
                                      std::span<const OleArg> args,
                                      std::span<const NamedArg> named) {
    // Keeps the object alive for the call even when the call releases the
    // caller's last reference: the callee can drop a reference the caller
    // holds only by assigning a by-reference argument that holds it. Only
    // then is the object held here (an atomic count up and down a call, which
    // an export making calls for every value would pay millions of times).
    std::shared_ptr<AutomationObject> self;
    if (refersTo(this, args, named))
        self = weak_from_this().lock();
    try {
        return invoke(name, kind, args, named);
    } catch (const AutomationFault& fault) {
        throw EOleError(oleErrorMessage(fault.code(), fault.description(), name), fault.code());
    } catch (const EOleError&) {
        throw;
    } catch (const std::exception& error) {
        throw EOleError(oleErrorMessage(OleCode::exception, exceptionText(error), name),
                        OleCode::exception);
    }
}
