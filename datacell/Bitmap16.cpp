/*
 * Enters Bitmap16 in the run-time class system beneath UInt16.
 */
#include "datacell/Bitmap16.h"

CALDX_IMPLEMENT_SERIAL(Bitmap16, UInt16, 1000)
