// The master-axis distance units: unit text and decimals, the master velocity
// and acceleration names built from them, and limits that keep a master
// distance in counts within 32 bits.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsMasterDist : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsMasterDist)
public:
    UnitsMasterDist();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
