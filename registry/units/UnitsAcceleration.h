// The acceleration units: the velocity unit text per time base, decimals and
// the reference and range texts of the acceleration units page.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsAcceleration : public UnitsBase {
public:
    UnitsAcceleration();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
