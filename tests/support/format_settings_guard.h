#pragma once

#include "db/format_settings.h"

namespace testsupport {

// Puts the process's format settings back as they were when it was made.
class SavedFormatSettings {
public:
    SavedFormatSettings() = default;
    SavedFormatSettings(const SavedFormatSettings&) = delete;
    SavedFormatSettings& operator=(const SavedFormatSettings&) = delete;
    ~SavedFormatSettings() { setFormatSettings(m_saved); }

    const FormatSettings& saved() const { return m_saved; }

private:
    FormatSettings m_saved = formatSettings();
};

// Pins the user's decimal separator for a test (the other one of '.' and ','
// as the thousands separator) and puts the settings back afterwards.
class DecimalSeparatorGuard {
public:
    explicit DecimalSeparatorGuard(char separator) {
        FormatSettings settings = m_saved.saved();
        settings.decimalSeparator = separator;
        settings.thousandSeparator = separator == ',' ? '.' : ',';
        setFormatSettings(settings);
    }

private:
    SavedFormatSettings m_saved;
};

} // namespace testsupport
