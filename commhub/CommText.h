// Texts of the shared message table with "%1" filled in.
#pragma once
#include "platform/wintypes.h"

#include <string>

std::string FormatMessageId(UINT id, const std::string& insert);
