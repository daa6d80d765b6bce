/*
 * Implements the dynamic type support that the header declares for ProtocolDataItem.
 */
#include "commhub/ProtocolDataItem.h"

CALDX_IMPLEMENT_DYNAMIC(ProtocolDataItem, CopyItem)
