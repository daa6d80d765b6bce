#include "commhub/FlashProtocol.h"

FlashProtocol::FlashProtocol(SerialDevice::SetupRunner setup) : Modbus(std::move(setup)) {}
