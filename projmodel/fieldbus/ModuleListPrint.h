// The report's lines of a module map's blocks (Profibus modules, EtherNet/IP
// blocks): a heading per block, its size, and one line per word by its type.
#pragma once
#include "viewkit/editors/ModuleBlock.h"

#include <functional>
#include <string>

class PrintJob;

namespace fieldbus {

// heading: "Master Send Module #%d" style, numbered from first; size:
// "Module Size" or "Block Size".
void PrintModuleList(PrintJob* job, const ModuleList& list, const char* heading, const char* size,
                     const std::function<std::string(int)>& userAddress, int first = 0);

}  // namespace fieldbus
