// The end of a page: draws nothing.
#pragma once
#include "appframe/PrintObject.h"

class NewPage : public PrintObject {
    CALDX_DECLARE_DYNAMIC(NewPage)
public:
    void Render(CDC*) const override {}
};
