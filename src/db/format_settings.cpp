/*
 * Keeps one process-wide FormatSettings in a function-local static: readers get a const reference
 * to it, and setFormatSettings overwrites it by copy assignment.
 */
#include "db/format_settings.h"

namespace {

FormatSettings& settingsInstance() {
    static FormatSettings settings;
    return settings;
}

} // namespace

const FormatSettings& formatSettings() {
    return settingsInstance();
}

void setFormatSettings(const FormatSettings& settings) {
    settingsInstance() = settings;
}
