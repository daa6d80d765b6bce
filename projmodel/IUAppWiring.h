// What the container, its document hooks and the instance collections ask
// of the project's wiring model (the assignments of sources to
// destinations and the wire program kept in the registry). The family
// container hands its wiring to the container with CUApp::SetWiring; the
// container does not own it through this interface.
#pragma once
#include "corelib/RegistryEnums.h"

#include <string>

class AssignmentsCalcObject;
class IRegistry;

class IUAppWiring {
public:
    virtual ~IUAppWiring() = default;

    // Binds the wiring to a registry and loads the wire program from it.
    virtual void SetRegistryPointer(IRegistry* registry) = 0;
    // Rebuilds the trees and wires from the wire program.
    virtual void LoadFromRegistry(int& ok, std::string& error, int continueOnFailure) = 0;
    // Set when the wire program was rewritten since the last ClearModified.
    virtual int IsModified() const = 0;
    virtual void ClearModified() = 0;
    // Rewrites the wire program from the wires; 1.
    virtual int BuildProgram() = 0;

    // 1 when a wire point of either tree at the address (an instance's own
    // point or one below it) has a wire.
    virtual int IsAddressWired(const RegistryIdType* address) = 0;
    // Adds the wire points of a collection's new instances; 1.
    virtual int AddInstance(RegistryIdType collectionId) = 0;
    // Removes every point carrying the variable handle, with its wires, from
    // both trees; 1. Callers take the handle while the registry still knows
    // the instance.
    virtual int RemoveInstance(int handle, int unused) = 0;
    // Replaces every occurrence of the old address in the wire program with
    // the new one (same number of ids) and reloads; 1.
    virtual int Rewire(const RegistryIdType* oldAddress, const RegistryIdType* newAddress) = 0;

    // The assignments poller, which follows the online state and is
    // suspended while a page changes; null when there is none.
    virtual AssignmentsCalcObject* GetAssignmentsCalcObject() { return nullptr; }
    // Re-reads the user's assignment level and shows the trees at it; 0
    // without a wire program.
    virtual int UserLevelChanged() { return 0; }
    // Lets go of the registry, the trees and the poller's subscriptions.
    virtual void DisconnectFromRegistry() {}
};
