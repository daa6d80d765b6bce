// Creating and deleting numbered instances of a collection, the steps that
// the instance counters share. Instance numbers are 8 bits and 0xFF is the
// placeholder: counts above kMaxInstances are cut there, so that a wild
// count never asks the registry for thousands of instances it cannot make.
#pragma once
#include "corelib/IRegistry.h"

namespace CalcInstanceSteps {

constexpr unsigned kMaxInstances = 255;

// The collection's address with the placeholder appended.
void PlaceholderAddress(const RegistryIdType* collection, RegistryIdType placeholder, RegistryIdType out[5]);

// Creates instances held, held + 1, … target − 1; held ends at target.
void Grow(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder, unsigned& held,
          unsigned target);
// Deletes instances held − 1 down to target; held ends at target.
void ShrinkFromTop(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder,
                   unsigned& held, unsigned target);
// Deletes instances from, from + 1, … to − 1, in ascending order.
void DeleteAscending(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder,
                     unsigned from, unsigned to);
// Brings the instances to target: grows or shrinks from the top.
void BringTo(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder, unsigned& held,
             unsigned target);

}  // namespace CalcInstanceSteps
