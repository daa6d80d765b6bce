// Dialog-data helpers for 16- and 32-bit fields: a 16-bit unsigned edit
// field exchanged as a number, and range checks of signed and unsigned
// 16- and 32-bit values with the standard message.
#pragma once
#include "platform/gui/dataexchange.h"

void DDX_Text(CDataExchange* pDX, int id, unsigned short& value);
void DDV_MinMaxInt16(CDataExchange* pDX, short value, short min, short max);
void DDV_MinMaxUInt16(CDataExchange* pDX, unsigned short value, unsigned short min, unsigned short max);
void DDV_MinMaxInt32(CDataExchange* pDX, int value, int min, int max);
void DDV_MinMaxUInt32(CDataExchange* pDX, unsigned int value, unsigned int min, unsigned int max);
