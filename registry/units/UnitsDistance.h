// The distance units: unit text, decimals and the reference, resolution and
// range texts of the distance units page, from the characteristic distance and
// length and the motor's encoder lines.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsDistance : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsDistance)
public:
    UnitsDistance();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
