#include "platform/CopyItem.h"

CALDX_IMPLEMENT_DYNAMIC(CopyItem, CObject)

void CopyItem::Serialize(CArchive&) {}

// Derived assignments call this for the (empty) copy-item part.
CopyItem& CopyItem::operator=(const CopyItem&) { return *this; }
