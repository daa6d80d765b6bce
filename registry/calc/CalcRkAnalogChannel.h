// What the option module's analog input and output objects share: the
// channel's limits are attached to the channel's units item and take the
// units, decimals and limits of the parameter its address item points to.
#pragma once
#include "registry/calc/CalcAnalogChannel.h"

class CalcRkAnalogChannel : public CalcAnalogChannel {
public:
    int Invoke() override;

protected:
    struct Channels {
        RegistryIdType collection, placeholder;
        RegistryIdType addressItem;      // the channel parameter that points to the quantity
        RegistryIdType unitsItems[2];    // of channels 1 and 2
    };
    CalcRkAnalogChannel(const char* className, const Channels& channels);

private:
    Channels m_channels;
    CalcPublisherItem m_table[5];
};
