// One instance that an object creates at its first run with a display name
// and an abbreviation: the I/O functions and lines of the drive families.
#pragma once
#include <cstddef>
#include <cstdint>

#include "corelib/IRegistry.h"

struct CalcIoInstanceRow {
    const char* abbreviation;
    int32_t number;
    int16_t minRev, maxRev;
    RegistryIdType nameId;  // registry id whose name is the display name
    uint32_t types;         // registry types (bit 1 << type) that have the instance
};

namespace CalcIoInstances {

// Creates, under the collection, every row's instance that the registry's
// type and interface revision have, named and abbreviated.
void Create(IRegistry& registry, RegistryIdType collection, RegistryIdType placeholder, const CalcIoInstanceRow* rows,
            size_t count);

// The tables of the I/O function objects.
const CalcIoInstanceRow* InputFunctions(size_t& count);
const CalcIoInstanceRow* OutputFunctions(size_t& count);
const CalcIoInstanceRow* InputLines(size_t& count);
const CalcIoInstanceRow* OutputLines(size_t& count);

}  // namespace CalcIoInstances
