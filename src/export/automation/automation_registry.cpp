/*
 * Holds the registered servers as a vector of entries, each an identifier, its factory and the
 * object registered as running under it. Every lookup goes through find, a linear scan with
 * sameOleName, so registering again in another case updates the existing entry and keeps its first
 * spelling. Attach and create both require a registered identifier first, then hand back the
 * running object or a new factory-made one as an OleVariant; each failure becomes EOleError with
 * the layer's message for an OleCode.
 */
#include "export/automation/automation_registry.h"

#include "base/file_error.h"
#include "export/automation/ole_error.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Gives no server description; noreturn lets callers such as registered fall through without a
// return.
[[noreturn]] void throwCode(std::uint32_t code) {
    throw EOleError(oleErrorMessage(code, {}), code);
}

} // namespace

// The pointer is valid only until m_entries next changes, since push_back and erase_if may move
// entries.
AutomationRegistry::Entry* AutomationRegistry::find(std::string_view progId) {
    for (Entry& entry : m_entries) {
        if (sameOleName(entry.progId, progId))
            return &entry;
    }
    return nullptr;
}

const AutomationRegistry::Entry& AutomationRegistry::registered(std::string_view progId) const {
    // find only scans, so the const_cast lets the const lookups share it.
    const Entry* entry = const_cast<AutomationRegistry*>(this)->find(progId);
    if (!entry)
        throwCode(OleCode::invalidClassString);
    return *entry;
}

void AutomationRegistry::registerServer(std::string progId, ServerFactory factory) {
    // Re-registering keeps the entry's stored spelling and any running object; only the factory
    // changes.
    if (Entry* entry = find(progId)) {
        entry->factory = std::move(factory);
        return;
    }
    m_entries.push_back({std::move(progId), std::move(factory), nullptr});
}

void AutomationRegistry::unregisterServer(std::string_view progId) {
    // Erasing the entry also drops its running reference; an unknown identifier erases nothing.
    std::erase_if(m_entries, [&](const Entry& entry) { return sameOleName(entry.progId, progId); });
}

bool AutomationRegistry::isRegistered(std::string_view progId) const {
    return const_cast<AutomationRegistry*>(this)->find(progId) != nullptr;
}

void AutomationRegistry::registerActiveObject(std::string_view progId,
                                              std::shared_ptr<AutomationObject> object) {
    // Checked before the lookup, so a null object is refused with std::invalid_argument even for
    // an unregistered identifier.
    if (!object)
        throw std::invalid_argument("registerActiveObject: no object");
    Entry* entry = find(progId);
    if (!entry)
        throwCode(OleCode::invalidClassString);
    entry->running = std::move(object);
}

void AutomationRegistry::revokeActiveObject(std::string_view progId) {
    // An unknown identifier or nothing running is not an error here.
    if (Entry* entry = find(progId))
        entry->running.reset();
}

OleVariant AutomationRegistry::getActiveOleObject(std::string_view progId) const {
    const Entry& entry = registered(progId);
    if (!entry.running)
        throwCode(OleCode::operationUnavailable);
    return OleVariant(entry.running);
}

OleVariant AutomationRegistry::createOleObject(std::string_view progId) const {
    const Entry& entry = registered(progId);
    // An entry registered with an empty factory counts as registered but cannot start.
    if (!entry.factory)
        throwCode(OleCode::classNotRegistered);
    std::shared_ptr<AutomationObject> object;
    // Translated like a call's failure in AutomationObject::dispatch, but with no member name, and
    // with serverExecFailure rather than exception for any other std::exception.
    try {
        object = entry.factory();
    } catch (const AutomationFault& fault) {
        throw EOleError(oleErrorMessage(fault.code(), fault.description()), fault.code());
    } catch (const EOleError&) {
        throw;
    } catch (const std::exception& error) {
        throw EOleError(oleErrorMessage(OleCode::serverExecFailure, exceptionText(error)),
                        OleCode::serverExecFailure);
    }
    if (!object)
        throwCode(OleCode::serverExecFailure);
    return OleVariant(std::move(object));
}
