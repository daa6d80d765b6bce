#include "platform/CopyItem.h"

CALDX_IMPLEMENT_DYNAMIC(CopyItem, CObject)

void CopyItem::Serialize(CArchive&) {}
