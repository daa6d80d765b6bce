/*
 * Supplies the runtime class record of PrintObject, based on CObject.
 */
#include "appframe/PrintObject.h"

CALDX_IMPLEMENT_DYNAMIC(PrintObject, CObject)
