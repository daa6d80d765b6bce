/*
 * Changes the number of instances one at a time, with numbers starting at 0, while the caller's
 * held count follows. Deleting needs the placeholder address as a template, which the registry
 * converts into the address of one numbered instance.
 */
#include "registry/calc/CalcInstanceSteps.h"

#include <algorithm>

#include "registry/RegistryIds.h"

namespace CalcInstanceSteps {

void PlaceholderAddress(const RegistryIdType* collection, RegistryIdType placeholder, RegistryIdType out[5]) {
    std::fill(out, out + MAX_REGISTRY_DEPTH, 0);
    unsigned n = 0;
    // Stops one level early so that the placeholder has a slot even under a collection of full
    // depth.
    while (n < MAX_REGISTRY_DEPTH - 1 && collection[n] != 0) {
        out[n] = collection[n];
        ++n;
    }
    out[n] = placeholder;
}

void Grow(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder, unsigned& held,
          unsigned target) {
    // With at most 255 instances the highest number is 254, so 0xFF is not used as an instance
    // number.
    target = std::min(target, kMaxInstances);
    RegistryIdType address[MAX_REGISTRY_DEPTH];
    std::copy(collection, collection + MAX_REGISTRY_DEPTH, address);
    while (held < target) {
        registry.CreateSpecificInstance(address, placeholder, static_cast<short>(held));
        ++held;
    }
}

namespace {
namespace calc_instance_steps {
void DeleteOne(IRegistry& registry, const RegistryIdType* templ, unsigned number) {
    RegistryIdType instance[MAX_REGISTRY_DEPTH] = {};
    if (FAILED(registry.ConvertInstance(templ, instance, static_cast<unsigned short>(number)))) return;
    registry.DeleteInstance(instance);
}
}  // namespace calc_instance_steps
}  // namespace

void ShrinkFromTop(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder,
                   unsigned& held, unsigned target) {
    using namespace calc_instance_steps;
    RegistryIdType templ[MAX_REGISTRY_DEPTH];
    PlaceholderAddress(collection, placeholder, templ);
    while (held > target) {
        // Decremented first because numbers start at 0: with 3 held, the top instance is number 2.
        --held;
        DeleteOne(registry, templ, held);
    }
}

// Takes no held count, so a caller that keeps one must adjust it itself.
void DeleteAscending(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder,
                     unsigned from, unsigned to) {
    using namespace calc_instance_steps;
    RegistryIdType templ[MAX_REGISTRY_DEPTH];
    PlaceholderAddress(collection, placeholder, templ);
    for (unsigned n = from; n < to; ++n) DeleteOne(registry, templ, n);
}

void BringTo(IRegistry& registry, const RegistryIdType* collection, RegistryIdType placeholder, unsigned& held,
             unsigned target) {
    // Cut before the comparison: with 255 held and a target of 300 nothing changes.
    target = std::min(target, kMaxInstances);
    if (held < target) Grow(registry, collection, placeholder, held, target);
    else ShrinkFromTop(registry, collection, placeholder, held, target);
}

}  // namespace CalcInstanceSteps
