#include "drivelink/DevInfo.h"

namespace drivelink {
// The drive-model table is consulted for product ids that the Rk frame rule
// does not know.
bool LookupDriveModelName(WORD, std::string&) { return false; }
}  // namespace drivelink
