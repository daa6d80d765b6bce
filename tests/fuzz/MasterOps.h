// One Modbus master operation chosen by the fuzzer, shared by the fuzz
// targets of the TCP and the serial master. Every choice is a request the
// master sends (quantities within the protocol's limits); the reply is the
// fuzzer's. Returns the length of the request's PDU with the unit (what the
// device receives before framing).
#pragma once
#include "netbus/MbModbus.h"

#include <cstdint>
#include <vector>

namespace fuzz {

// The request's length before the master sends it: the device end needs it
// to tell when the request is in.
inline size_t MasterRequestLength(uint8_t op, uint8_t param) {
    switch (op % 11) {
    case 4: return 7 + 2u * (1 + param % 123);
    case 7: return 7 + (1 + param * 7u % 1968 + 7) / 8;
    default: return 6;
    }
}

inline void RunMasterOperation(MbModbus& master, uint8_t op, uint8_t param) {
    constexpr WORD unit = 1, address = 0x1234;
    std::vector<WORD> words(125);
    std::vector<BYTE> bits(2000);
    switch (op % 11) {
    case 0: master.ReadOutputRegisters(unit, address, static_cast<WORD>(1 + param % 125), words); break;
    case 1: {
        std::vector<float> values(62);
        master.ReadInputRegisters(unit, address, static_cast<WORD>(1 + param % 62), values, param & 1);
        break;
    }
    case 2: master.ReadOutputStatus(unit, address, static_cast<WORD>(1 + param * 8u % 2000), bits); break;
    case 3: master.ReadInputStatus(unit, address, static_cast<WORD>(1 + param * 8u % 2000), bits); break;
    case 4: master.PresetMultipleRegisters(unit, address, static_cast<WORD>(1 + param % 123), words); break;
    case 5: master.PresetSingleRegister(unit, address, static_cast<WORD>(param * 257u)); break;
    case 6: master.ForceSingleCoil(unit, address, param & 1); break;
    case 7: master.ForceMultipleCoils(unit, address, static_cast<WORD>(1 + param * 7u % 1968), bits); break;
    case 8: master.LoopbackTest(unit); break;
    case 9: {
        std::vector<double> values(31);
        master.ReadOutputRegisters(unit, address, static_cast<WORD>(1 + param % 31), values, param & 1);
        break;
    }
    default: {
        // Any function code, the reply's length left to the master.
        std::vector<BYTE> query{static_cast<BYTE>(unit), param, 0, 0, 0, 1};
        std::vector<BYTE> reply;
        WORD actual = 0;
        master.TxRxMessage(query, static_cast<WORD>(query.size()), reply, 0, &actual);
        break;
    }
    }
}

}  // namespace fuzz
