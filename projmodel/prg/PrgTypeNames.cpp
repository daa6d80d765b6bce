// The data-type and command-opcode tables the generator's checks and messages use.
#include "projmodel/prg/IPrgVariables.h"

// Several data types share one bit, so signedness is lost: 1 and 3 both give 8, and 2 and 4 both
// give 4. The values must stay equal to the prgtype constants, since the masks there are tested
// against them. An unlisted type sets the Unknown bit and returns FALSE.
BOOL PrgConvertDtaTypeToAtomic(int dataType, int& typeBit) {
    switch (dataType) {
    case 20: typeBit = 0x8000; return TRUE;
    case 7: typeBit = 32; return TRUE;
    case 10: typeBit = 128; return TRUE;
    case 5: typeBit = 256; return TRUE;
    case 1: case 3: case 12: typeBit = 8; return TRUE;
    case 2: case 4: typeBit = 4; return TRUE;
    case 16: case 17: typeBit = 1024; return TRUE;
    case 6: typeBit = 512; return TRUE;
    case 8: typeBit = 16; return TRUE;
    default: typeBit = 2; return FALSE;
    }
}

// Covers a different set than the bit conversion: 9, 11, 19 and 21 have a text but no bit of their
// own, while 12 has a bit but no text. The text is set even when FALSE is returned.
BOOL PrgConvertDtaTypeToText(int dataType, std::string& text) {
    switch (dataType) {
    case 20: text = "Registry Address"; break;
    case 9: text = "Blob"; break;
    case 19: text = "Blob2"; break;
    case 21: text = "Blob4"; break;
    case 7: text = "Boolean"; break;
    case 10: text = "Selection"; break;
    case 5: text = "Input Event"; break;
    case 1: text = "16 bit Integer"; break;
    case 2: text = "32 bit Integer"; break;
    case 16: text = "8 bit Integer"; break;
    case 6: text = "Output Event"; break;
    case 8: text = "Text String"; break;
    case 3: text = "Unsigned 16 bit Integer"; break;
    case 4: text = "Unsigned 32 bit Integer"; break;
    case 17: text = "Unsigned 8 bit Integer"; break;
    case 11: text = "Unknown"; break;
    default: text = "Internal Error"; return FALSE;
    }
    return TRUE;
}

// Uses 10 to 12 are blend options 1 to 3 plus 9, as IsValidCMDForBlend passes them. For other
// numbers, 3 to 9 included, id is left unchanged.
bool PrgCommandOpcodeAttribute(int use, AttributeIdEnum& id) {
    switch (use) {
    case 0: id = ATTR_CmdOpcode; return true;
    case 1: id = ATTR_CmdOpcodeOption1; return true;
    case 2: id = ATTR_CmdOpcodeOption2; return true;
    case 10: id = ATTR_CmdOpBlendInit; return true;
    case 11: id = ATTR_CmdOpBlendInitUsingLst; return true;
    case 12: id = ATTR_CmdOpBlendInitUsingCpt; return true;
    default: return false;
    }
}
