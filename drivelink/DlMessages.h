// Texts of the shared message table that the drive link itself shows,
// by message number.
#pragma once
#include "platform/wintypes.h"

#include <string>

namespace drivelink {
// The message text of id; false (and text unchanged) when the id is unknown.
bool LoadMessage(UINT id, std::string& text);
}  // namespace drivelink
