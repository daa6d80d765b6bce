/*
 * Holds the one definition that the class's serial declaration needs.
 */
#include "commhub/FshDevInfo.h"

CALDX_IMPLEMENT_SERIAL(FshDevInfo, CObject, 1)
