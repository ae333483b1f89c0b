#pragma once

#include "export/automation/automation_registry.h"

// The built-in document servers as the program reaches them. Whoever
// assembles the program (the window's main, the batch mode) owns a registry,
// registers the servers in it once and hands it to the Word and Excel
// exporters (export/automation/office_export_classes.h).

// Registers the built-in word processor ("Word.Application") and
// spreadsheet ("Excel.Application") in registry, replacing what was
// registered under those names.
void registerBuiltInServers(AutomationRegistry& registry);

// A new registry with the built-in servers registered.
AutomationRegistry builtInServerRegistry();
