// The failure of a transfer whose single drive gave no identity on the path
// chosen: the user learns that the drive does not answer, not that several
// drives differ (which a list of drives that did answer would mean).
#pragma once
#include "drivelink/DisconnectException.h"
#include "platform/wintypes.h"

#include <string>

inline CDisconnectException3 NoAnswerAt(DWORD address, const char* operation) {
    const std::string at = std::to_string(address);
    return CDisconnectException3("The drive at Modbus address " + at + " does not answer.", operation,
                                 "Check that the drive is connected on the path chosen and that its Modbus address is " +
                                     at + ", the Modbus Id on the project's Setup page.");
}
