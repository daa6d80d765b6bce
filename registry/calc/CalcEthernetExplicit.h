// Resolves one EtherNet/IP explicit message (CIP class, instance and
// attribute) to the registry parameter it reads or writes: its user address
// with the message's instance, the size of its value in bytes, the key data
// of the message's initiate parameter and the decimals of its value.
#pragma once
#include "registry/calc/CalcIndex.h"

class CalcEthernetExplicit : public CalcIndex {
    CALDX_DECLARE_SERIAL(CalcEthernetExplicit)
public:
    CalcEthernetExplicit();
    int Invoke() override;

    // The bytes a value of a description data type takes in a message.
    static int SizeOfDataType(int dataType);
};
