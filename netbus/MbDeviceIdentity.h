// The identity block of a device of the architecture family (see
// MbDeviceIds.h), decoded; read over any Modbus master. The scanners, the
// drive link's bus scan and its transport all decode the block here.
#pragma once
#include "netbus/MbModbus.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <vector>

struct MbDeviceIdentity {
    // The words as the device holds them (ids and revisions are 16-bit words;
    // readers that show them signed convert them).
    WORD vendorId = 0;  // the maker's unique id, the block's first word
    WORD productGroup = 0;
    WORD productSubGroup = 0;
    WORD productId = 0;
    WORD option1Id = 0;
    WORD option2Id = 0;
    WORD option3Id = 0;
    uint32_t baseFirmware = 0;    // two words, high word first
    uint32_t optionFirmware = 0;
    WORD baseIntfRev = 0;
    WORD optionIntfRev = 0;

    // Decodes the block; block[0] is the word of the block's first register.
    // FALSE (and `out` untouched) when it holds fewer than the decoder needs.
    static bool Decode(const std::vector<WORD>& block, MbDeviceIdentity& out);
    // Reads `words` input registers (at least the decoder's) from the block's
    // first register of `unit` and decodes them. Returns the master's result
    // (0 on success); `out` is untouched on failure.
    static WORD Read(MbModbus& master, int unit, int words, MbDeviceIdentity& out);
    // TRUE when group, subgroup and product id (read as signed words) are
    // ones the family reports.
    bool IsKnown() const;
};
