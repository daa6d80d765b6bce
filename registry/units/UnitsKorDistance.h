// The distance units of the register-mapped drives: from the user unit and its
// scale; fixed "revs" on the drives without user units.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsKorDistance : public UnitsBase {
public:
    UnitsKorDistance();
    // Recomputes and publishes everything from the units settings; 0 when re-entered.
    int Invoke() override;
    // A subscribed setting changed: runs Invoke.
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
