#include "builtin_servers.h"

#include "excel_server.h"
#include "word_server.h"

void registerBuiltInServers(AutomationRegistry& registry) {
    registerWordServer(registry);
    registerExcelServer(registry);
}

AutomationRegistry& defaultAutomationRegistry() {
    static AutomationRegistry registry = [] {
        AutomationRegistry made;
        registerBuiltInServers(made);
        return made;
    }();
    return registry;
}
