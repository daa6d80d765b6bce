// Texts of the shared message table with "%1" (and "%2") filled in.
#pragma once
#include "platform/wintypes.h"

#include <string>

std::string FormatMessageId(UINT id, const std::string& insert, const std::string& second = {});
