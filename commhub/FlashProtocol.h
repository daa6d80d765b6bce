// The engine the server creates for the protocol "Modbus": the Modbus RTU
// master with the device flash and block-stream commands on top.
#pragma once
#include "commhub/Modbus.h"

class FlashProtocol : public Modbus {
public:
    explicit FlashProtocol(SerialDevice::SetupRunner setup = SerialDevice::DefaultSetupRunner());
    ~FlashProtocol() override = default;
};
