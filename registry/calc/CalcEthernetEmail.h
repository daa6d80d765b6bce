// Describes one e-mail message of the Ethernet option for the program
// editors: "Email, <number>: <message text>" as the key data of its
// initiate parameter, "<None>" for an empty message.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class CalcEthernetEmail : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcEthernetEmail)
public:
    CalcEthernetEmail();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
};
