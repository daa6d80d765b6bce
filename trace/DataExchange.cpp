#include "trace/DataExchange.h"

// A 16-bit field takes 0 to 65535; text outside that is refused rather than
// wrapped into the field.
void DDX_Text(CDataExchange* pDX, int id, unsigned short& value) {
    int64_t v = value;
    plat::DDX_Integer(pDX, id, v, 0, 0xFFFF);
    value = static_cast<unsigned short>(v);
}

void DDV_MinMaxInt16(CDataExchange* pDX, short value, short min, short max) { plat::DDV_Range(pDX, value, min, max); }

void DDV_MinMaxUInt16(CDataExchange* pDX, unsigned short value, unsigned short min, unsigned short max) {
    plat::DDV_Range(pDX, value, min, max);
}

void DDV_MinMaxInt32(CDataExchange* pDX, int value, int min, int max) { plat::DDV_Range(pDX, value, min, max); }

void DDV_MinMaxUInt32(CDataExchange* pDX, unsigned int value, unsigned int min, unsigned int max) {
    plat::DDV_Range(pDX, value, min, max);
}
