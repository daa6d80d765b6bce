// The torque units: unit text and decimals the user chose, limits of +-100000.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsTorque : public UnitsBase {
    CALDX_DECLARE_SERIAL(UnitsTorque)
public:
    UnitsTorque();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
