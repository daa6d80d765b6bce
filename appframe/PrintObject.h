// One element of a printed report, placed in page coordinates (hundredths
// of an inch, y growing downward from the top of the page).
#pragma once
#include "platform/archive.h"

class CDC;

class PrintObject : public CObject {
    CALDX_DECLARE_DYNAMIC(PrintObject)
public:
    virtual void Render(CDC* pDC) const = 0;
};
