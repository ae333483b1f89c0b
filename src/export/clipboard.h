#pragma once

#include <string>

// The system clipboard as the exporters see it. The window installs the
// implementation over its toolkit's clipboard; tests install a fake.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents with `text` as plain text. The text
    // is bytes in the 8-bit code page; the implementation decodes them.
    // Raises an error with its message when the clipboard cannot be opened.
    virtual void setAsText(const std::string& text) = 0;
};

// The clipboard in use, or nullptr when none is installed (the exporters then
// raise EExportDBGridException "Cannot open clipboard"). Not owned; the
// installer keeps it alive while it is installed. UI thread only.
Clipboard* clipboard();
// Installs `clipboard` (nullptr: none) and gives the previous one.
Clipboard* setClipboard(Clipboard* clipboard);
