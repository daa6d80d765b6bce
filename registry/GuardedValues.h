// Parameters whose values are secrets, as the registry's nodes, addresses
// and attributes meet them: the one masking rule, deciding by registry
// address; its ids and names are GuardedParameters'' (trace/) (the
// module's privileged key and the HTTP password settings). Their values never
// appear in the registry trace log, in dumps or in messages.
#pragma once
#include <string>

#include "corelib/TqlVariant.h"
#include "trace/GuardedParameters.h"
#include "registry/AttributeIds.h"
#include "registry/RegistryTypes.h"

class DescNode;

class GuardedValues {
public:
    // What is shown in place of a guarded value.
    static constexpr const char* kMask = GuardedParameters::kMask;

    // The parameter parameterId of object objectId.
    static bool IsGuarded(RegistryIdType objectId, RegistryIdType parameterId);
    // The parameter a zero-terminated address ends at, instance ids passed
    // over (null: not guarded).
    static bool IsGuarded(const RegistryIdType* address);
    // A data or description node (by its id and its parent's id).
    static bool IsGuarded(const DescNode* node);
    // A dotted name whose last two segments name a guarded parameter
    // ("Setup.ModulePrivilegedKey", "Ethernet.EthernetHTTP.Password").
    static bool IsGuardedName(const char* dottedName);
    // Attributes that carry the node's current value or a text of it.
    static bool IsValueAttribute(uint32_t attributeId);
    // text as it may be shown for attribute attributeId of node: the mask
    // for a value attribute of a guarded node, else text unchanged.
    static std::string Shown(const DescNode* node, uint32_t attributeId, const std::string& text);
    // Where the value of the first write of a guarded parameter begins in
    // bytes of registry datagrams (its object id, parameter id and write
    // command, big-endian, directly before it); npos when none is there.
    // A datagram's length is not known from its bytes, so whoever shows
    // such bytes masks everything from there on.
    static size_t GuardedDataStart(const uint8_t* bytes, size_t count);
};
