// What the analog scaling objects share: they sit on channel 1 or 2 of
// their collection and stay inert anywhere else; the channel parameters
// are attached to a units item of the registry per channel, and the
// module's channels take the units, decimals and limits of the parameter
// that their address item points to, clamping the user's limits to them.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcAnalogChannel : public KorBaseCalculationObject {
public:
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void ReleaseRegistry() override;

protected:
    CalcAnalogChannel(const char* className, unsigned instanceKind);
    // The channel (1 or 2) of the node the object sits on, or 0.
    int _Channel() const;
    // Attaches the parameter of a row to a units item.
    void _Attach(int row, RegistryIdType unitsItem);
    // Sets a units item's units text, decimals and limits, in that order.
    void _Describe(RegistryIdType unitsItem, const std::string& units, int decimals, int max, int min);
    // Takes the units of the parameter the address item points to onto the
    // units item, clamps the user's maximum and minimum rows to its limits
    // and follows its decimals.
    void _FollowAddressItem(const RegistryIdType* addressItem, RegistryIdType unitsItem, int maxRow, int minRow);

private:
    unsigned m_nInstanceKind;
    RegistryIdType m_Followed[5] = {0, 0, 0, 0, 0};
};
