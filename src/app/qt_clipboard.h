#pragma once

#include "export/clipboard.h"

// The exporters' clipboard over QClipboard. The text is code-page bytes,
// decoded for the clipboard. Install it with setClipboard() while a
// QGuiApplication exists.
class QtClipboard : public Clipboard {
public:
    void setAsText(const std::string& text) override;
};
