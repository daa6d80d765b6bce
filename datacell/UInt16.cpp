/*
 * Enters UInt16 in the run-time class system beneath Atom.
 */
#include "datacell/UInt16.h"

CALDX_IMPLEMENT_SERIAL(UInt16, Atom, 1000)
