/*
 * Supplies the runtime class record of the page marker, based on PrintObject.
 */
#include "appframe/NewPage.h"

CALDX_IMPLEMENT_DYNAMIC(NewPage, PrintObject)
