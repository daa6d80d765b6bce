// The master-axis acceleration units: the name and decimals the user chose.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsMasterAccel : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsMasterAccel)
public:
    UnitsMasterAccel();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
