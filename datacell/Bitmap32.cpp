/*
 * Enters Bitmap32 in the run-time class system beneath UInt32.
 */
#include "datacell/Bitmap32.h"

CALDX_IMPLEMENT_SERIAL(Bitmap32, UInt32, 1000)
