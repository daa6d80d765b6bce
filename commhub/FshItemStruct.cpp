/*
 * Finds flash-register descriptors by key, device type and programming revision, and turns a match
 * into a plain read item. A device type is first mapped to one of nine table columns, and a
 * nonzero entry there means that the type has the register. The program keys take a separate path
 * that looks at the revision and the site's settings, not at the device type.
 */
#include "commhub/FshItemStruct.h"

#include "commhub/CDefaults.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "commhub/MsgItem.h"
#include "datacell/UInt16.h"

namespace {

constexpr FshItemStruct kTable[] = {
#include "commhub/data/FlashRegisters.inc"
};

// The program keys: they apply when the kind is 3 and the revision is in range.
struct ProgramKeys {
    WORD kind;
    WORD key1, key2;
    WORD lowestRevision, highestRevision;
};
// Our own pair; a site may choose others with [Commhub] ProgramKey1/2.
constexpr ProgramKeys kProgramKeys = {3, 0x5A3C, 0xC3A5, 1, 9999};

// Rows that plain read items may name (keys 11 to 15 only through the dictionary).
constexpr size_t kPlainRows = 18;

// Type 0x0107 is group 1, subgroup 7 and gives column 1; 0x0586 is group 5, subgroup 134 and gives
// column 8. A type without a column gives -1, which callers must test before indexing.
int Column(WORD deviceType) {
    const int group = deviceType >> 8;
    const int sub = deviceType & 0xFF;
    if (group == 1 || group == 3) {
        switch (sub) {
        case 1: return 0;
        case 7: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: case 6: case 10: case 11: return 5;
        default: break;
        }
    }
    if (group == 5 && (sub == 5 || sub == 6)) return 5;
    if ((group == 2 || group == 5) && sub == 1) return 6;
    if ((group == 2 || group == 5) && sub == 3) return 7;
    if (group == 2 && (sub == 4 || sub == 8)) return 8;
    if (group == 5 && (sub == 4 || sub == 8 || sub == 134)) return 8;
    return -1;
}

}  // namespace

std::span<const FshItemStruct> FlashRegisterTable() { return kTable; }

BOOL IsTypeMatch(const FshItemStruct* descriptor, WORD deviceType) {
    int column = Column(deviceType);
    return descriptor && column >= 0 && descriptor->types[column] != 0;
}

BOOL GetFshKeys(WORD& key1, WORD& key2, WORD programmingRevision) {
    // Cleared first, so a refused revision leaves zeros and not the caller's old words.
    key1 = key2 = 0;
    if (kProgramKeys.kind != 3 || programmingRevision < kProgramKeys.lowestRevision ||
        programmingRevision > kProgramKeys.highestRevision)
        return FALSE;
    CDefaults defaults;
    key1 = static_cast<WORD>(defaults.GetCommhubInt("ProgramKey1", kProgramKeys.key1));
    key2 = static_cast<WORD>(defaults.GetCommhubInt("ProgramKey2", kProgramKeys.key2));
    return TRUE;
}

void GetMsgItem(int16_t key, WORD deviceType, std::unique_ptr<MsgItem>& out, WORD programmingRevision) {
    out.reset();
    // The first matching row wins, so table order decides when revision ranges overlap.
    for (size_t row = 0; row < kPlainRows; ++row) {
        const FshItemStruct& d = kTable[row];
        if (d.key != key || programmingRevision < d.lowestRevision || programmingRevision > d.highestRevision ||
            !IsTypeMatch(&d, deviceType))
            continue;
        auto item = std::make_unique<MsgItem>();
        item->SetCount(d.size);
        item->SetAtom(std::make_unique<UInt16>(d.size, nullptr));
        ModbusDesc desc("", d.address, d.size);
        item->SetPDI(std::make_unique<ModbusDataItem>(desc));
        out = std::move(item);
        return;
    }
}
