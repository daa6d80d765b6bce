// Master distance per second: the master distance name with "/s" and its
// decimals.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsMasterDistPerSecond : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsMasterDistPerSecond)
public:
    UnitsMasterDistPerSecond();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
