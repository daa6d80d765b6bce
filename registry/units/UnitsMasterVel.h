// The master-axis velocity units: the name and decimals the user chose.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsMasterVel : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsMasterVel)
public:
    UnitsMasterVel();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
