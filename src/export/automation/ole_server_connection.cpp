#include "export/automation/ole_server_connection.h"

#include <exception>

OleServerConnection attachOrStartOleServer(const AutomationRegistry& registry,
                                           std::string_view progId) {
    OleServerConnection connection;
    try {
        connection.server = registry.getActiveOleObject(progId);
        connection.reusedInstance = true;
        return connection;
    } catch (const std::exception&) {
        // Nothing running (or not even registered): start one below.
    }
    connection.server = registry.createOleObject(progId);
    connection.reusedInstance = false;
    return connection;
}
