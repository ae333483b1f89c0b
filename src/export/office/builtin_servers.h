#pragma once

#include "automation_registry.h"

// The built-in document servers as the program reaches them.

// Registers the built-in word processor ("Word.Application") and
// spreadsheet ("Excel.Application") in registry.
void registerBuiltInServers(AutomationRegistry& registry);

// The process's default registry, made at the first call with the built-in
// servers registered; the program hands it to the Word and Excel exporters.
// Threads: the user-interface thread only.
AutomationRegistry& defaultAutomationRegistry();
