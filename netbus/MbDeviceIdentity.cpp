/*
 * Turns the raw identity registers of a device into named fields and checks them against the
 * catalogue. Read fetches the block through the caller's master and passes it to Decode, which
 * fills a local copy first, so a failure leaves the caller's record as it was.
 */
#include "netbus/MbDeviceIdentity.h"

#include "netbus/MbDeviceIds.h"

#include <algorithm>

bool MbDeviceIdentity::Decode(const std::vector<WORD>& block, MbDeviceIdentity& out) {
    if (block.size() < static_cast<size_t>(MbCatalog::kIdentityWords)) return false;
    MbDeviceIdentity d;
    d.vendorId = block[0];
    d.productGroup = block[1];
    d.productSubGroup = block[2];
    d.productId = block[3];
    d.option1Id = block[4];
    d.option2Id = block[5];
    d.option3Id = block[6];
    // Widened before the shift, so a high word of 0x8000 or more stays unsigned; 0x0102 and 0x0304
    // give 0x01020304.
    d.baseFirmware = static_cast<uint32_t>(block[7]) << 16 | block[8];
    d.optionFirmware = static_cast<uint32_t>(block[9]) << 16 | block[10];
    d.baseIntfRev = block[11];
    d.optionIntfRev = block[12];
    out = d;
    return true;
}

WORD MbDeviceIdentity::Read(MbModbus& master, int unit, int words, MbDeviceIdentity& out) {
    words = std::max(words, MbCatalog::kIdentityWords);
    std::vector<WORD> block(static_cast<size_t>(words), 0);
    const WORD rc = master.ReadInputRegisters(static_cast<WORD>(unit), static_cast<WORD>(MbCatalog::kIdentityRegister),
                                              static_cast<WORD>(words), block);
    if (rc != 0) return rc;
    // 0xFFFF marks a read that succeeded but returned too few words.
    if (!Decode(block, out)) return 0xFFFF;
    return 0;
}

bool MbDeviceIdentity::IsKnown() const {
    // Sign conversion makes a group word of 0xFFFF count as -1, which fails the 1 to 5 range.
    auto s = [](WORD w) { return static_cast<int>(static_cast<int16_t>(w)); };
    return MbCatalog::IsKnownProductGroup(s(productGroup)) && MbCatalog::IsKnownProductSubGroup(s(productSubGroup)) &&
           MbCatalog::IsKnownProductId(s(productId));
}
