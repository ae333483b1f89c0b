#pragma once

#include "import/price_list_import.h"

// The import's wait (hourglass) pointer as Qt's application-wide override
// cursor. show() and restore() pair up; nesting is Qt's stack.
class OverrideWaitCursor : public WaitCursor {
public:
    void show() override;
    void restore() override;
};
