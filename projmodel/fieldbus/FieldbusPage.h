// Small helpers the fieldbus pages share.
#pragma once
#include "viewkit/IViewkit.h"

namespace fieldbus {

constexpr int kPageMargin = 5;  // pixels the pages keep at their right and bottom

// The interface of a soft control, or null; the caller releases it.
template <typename I>
I* QueryControl(IViewkit* control, const GUID& iid) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(iid, &found)) || !found) return nullptr;
    return static_cast<I*>(found);
}

}  // namespace fieldbus
