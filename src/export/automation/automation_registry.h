#pragma once

#include "export/automation/automation_object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The servers known by programmatic identifier ("Word.Application",
// "Excel.Application") and the servers running now.
//
// Two operations reach a server, as the platform offers them:
//   getActiveOleObject  attach to the running server: the application object
//                       registered as running under that identifier
//   createOleObject     start a server: the registered factory makes a new
//                       application object
// Identifiers compare without regard to ASCII case. Failures raise EOleError:
//   identifier not registered          "Invalid class string"
//   attach, nothing running            "Operation unavailable"
//   the factory throws AutomationFault the layer's message for that fault
//   the factory throws another error   its what() text, trimmed
//   the factory returns no object      "Server execution failed"
//
// A registry is an object that exporters are handed (dependency injection):
// tests register recording servers in their own registry; the program owns
// one with the built-in servers registered (export/office/builtin_servers.h).
// Running objects are held strongly until revoked or unregistered.
// Threads: one thread at a time.
class AutomationRegistry {
public:
    using ServerFactory = std::function<std::shared_ptr<AutomationObject>()>;

    // Registers (or replaces) the factory that starts the server `progId`.
    void registerServer(std::string progId, ServerFactory factory);
    // Forgets the server and revokes its running object.
    void unregisterServer(std::string_view progId);
    bool isRegistered(std::string_view progId) const;

    // Makes `object` the running server under `progId` (replacing an earlier
    // one). REQUIRES: object is not null.
    void registerActiveObject(std::string_view progId, std::shared_ptr<AutomationObject> object);
    void revokeActiveObject(std::string_view progId);

    // Attach: the running server's application object.
    OleVariant getActiveOleObject(std::string_view progId) const;
    // Start: a new server's application object.
    OleVariant createOleObject(std::string_view progId) const;

private:
    struct Entry {
        std::string progId;
        ServerFactory factory;
        std::shared_ptr<AutomationObject> running;
    };

    Entry* find(std::string_view progId);
    const Entry& registered(std::string_view progId) const;

    std::vector<Entry> m_entries;
};
