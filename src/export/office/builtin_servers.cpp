/*
 * Fills an automation registry with the built-in word processor and spreadsheet servers, either a
 * caller's registry or a new returned one.
 */
#include "export/office/builtin_servers.h"

#include "export/office/spreadsheet/excel_server.h"
#include "export/office/word_processing/word_server.h"

void registerBuiltInServers(AutomationRegistry& registry) {
    registerWordServer(registry);
    registerExcelServer(registry);
}

AutomationRegistry builtInServerRegistry() {
    AutomationRegistry registry;
    registerBuiltInServers(registry);
    return registry;
}
