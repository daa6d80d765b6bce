#include "drivelink/DevInfo.h"
#include "xmlwrap/cOstModelLookup.h"

namespace drivelink {
// The drive-model table is consulted for product ids that the Rk frame rule
// does not know; a table that cannot be loaded knows nothing.
bool LookupDriveModelName(WORD productId, std::string& text) {
    cOstModelLookup lookup;
    if (lookup.LoadDocument("ostrel.xml") != S_OK) return false;
    POSITION pos = lookup.FindPID(productId);
    if (!pos) return false;
    std::string name = lookup.GetCurrentName(pos);
    if (name.empty()) return false;
    text = name;
    return true;
}
}  // namespace drivelink
