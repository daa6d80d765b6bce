// The flash-register descriptors of the device boot loaders and the
// helpers that read them.
#pragma once
#include "platform/wintypes.h"

#include <memory>
#include <span>

class MsgItem;

struct FshItemStruct {
    int16_t key;
    DWORD address;  // five-digit form: 3xxxx input, 4xxxx holding register
    int32_t size;   // registers
    WORD lowestRevision;
    WORD highestRevision;  // 9999: open
    int32_t types[9];      // columns C0 to C8
};

// The 23 descriptors in table order.
std::span<const FshItemStruct> FlashRegisterTable();

// The column of a device type (product group high byte, subgroup low byte):
// TRUE when the descriptor's register exists on that type.
BOOL IsTypeMatch(const FshItemStruct* descriptor, WORD deviceType);
// The program key words for a programming revision; FALSE and zeros when
// none apply. The words come from [Commhub] ProgramKey1 and ProgramKey2 when
// set, else from the built-in pair.
BOOL GetFshKeys(WORD& key1, WORD& key2, WORD programmingRevision);
// A plain read item for the first of rows 0 to 17 that matches key, type and
// revision; null when none does.
void GetMsgItem(int16_t key, WORD deviceType, std::unique_ptr<MsgItem>& out, WORD programmingRevision);
