// The velocity units: unit text (scaled name and time base), decimals and the
// reference and range texts of the velocity units page.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsVelocity : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsVelocity)
public:
    UnitsVelocity();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
