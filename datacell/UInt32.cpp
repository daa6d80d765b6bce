/*
 * Enters UInt32 in the run-time class system beneath Atom.
 */
#include "datacell/UInt32.h"

CALDX_IMPLEMENT_SERIAL(UInt32, Atom, 1000)
