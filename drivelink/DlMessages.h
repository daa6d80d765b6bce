// Texts of the shared message table (the Drivelink resource module), by number.
#pragma once
#include "platform/wintypes.h"

#include <string>

namespace drivelink {
// The message text of id; false (and text unchanged) when the id has none.
bool LoadMessage(UINT id, std::string& text);
}  // namespace drivelink
