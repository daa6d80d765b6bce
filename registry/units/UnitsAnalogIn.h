// The units of the drive analog input: the name and decimals the user typed
// for it or, when the input feeds a destination parameter, that parameter's
// unit text, decimals and limits. It follows the destination's decimals.
#pragma once
#include "registry/units/UnitsBase.h"

class UnitsAnalogIn : public UnitsBase {
public:
    UnitsAnalogIn();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    // Ends the subscription to the destination first.
    void ReleaseRegistry() override;

private:
    RegistryIdType m_destination[5] = {0, 0, 0, 0, 0};
};
