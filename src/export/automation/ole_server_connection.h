#pragma once

#include "export/automation/automation_registry.h"
#include "export/automation/ole_variant.h"

#include <string_view>

// How an export reaches its document server.
//
// An export first attaches to a server that is already running under the
// programmatic identifier; if that fails for any reason, the attach error is
// dropped and a new server is started. The caller learns which of the two
// happened, because it closes a server that it started but leaves one that
// the user already had.
struct OleServerConnection {
    OleVariant server;           // the application object
    bool reusedInstance = false; // true: attached to a running server
};

// Attaches to the running server `progId`, or starts a new one.
// Raises the EOleError of the start when no server can be started (the error
// of the attach is never reported).
OleServerConnection attachOrStartOleServer(const AutomationRegistry& registry,
                                           std::string_view progId);
