/*
 * Enters Int32 in the run-time class system beneath Atom.
 */
#include "datacell/Int32.h"

CALDX_IMPLEMENT_SERIAL(Int32, Atom, 1000)
