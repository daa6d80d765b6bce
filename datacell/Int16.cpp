/*
 * Enters Int16 in the run-time class system beneath Atom.
 */
#include "datacell/Int16.h"

CALDX_IMPLEMENT_SERIAL(Int16, Atom, 1000)
