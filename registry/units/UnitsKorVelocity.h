// The velocity units of the register-mapped drives: from the user unit, its
// scale and time base; fixed "rpm" on the drives without user units.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsKorVelocity : public UnitsBase {
public:
    UnitsKorVelocity();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
