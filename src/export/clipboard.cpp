/*
 * Holds the installed clipboard pointer, which setClipboard swaps and returns.
 */
#include "export/clipboard.h"

namespace {
Clipboard* g_clipboard = nullptr;
}

Clipboard* clipboard() {
    return g_clipboard;
}

Clipboard* setClipboard(Clipboard* clipboard) {
    Clipboard* previous = g_clipboard;
    g_clipboard = clipboard;
    return previous;
}
