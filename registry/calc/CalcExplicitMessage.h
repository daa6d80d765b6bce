// One row of the explicit-message map: a CIP class and attribute and the
// registry address of the parameter they reach (with an instance
// placeholder where the parameter lies in an instance; all zero where the
// parameter is not known to this system).
#pragma once
#include <cstddef>
#include <cstdint>

#include "corelib/RegistryEnums.h"

struct CalcExplicitMessage {
    uint16_t cipClass;
    uint16_t cipAttribute;
    RegistryIdType address[5];
};

// The map, sorted by class; the rows of one class are not sorted.
const CalcExplicitMessage* CalcExplicitMessages(size_t& count);
// The row of a class and attribute, or null.
const CalcExplicitMessage* CalcFindExplicitMessage(uint16_t cipClass, uint16_t cipAttribute);
