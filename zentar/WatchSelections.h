// The predefined choices of the watch selection dialog, as dotted registry
// names in the order they are added. Names the document's registry does not
// have are skipped by the caller.
#pragma once
#include <string>
#include <vector>

class WatchSelections {
public:
    // "Select Defaults": the motion values of the registry type; none for a
    // type without them.
    static std::vector<std::string> Defaults(int registryType);
    // "Select IO": inputs and outputs of every kind of device.
    static std::vector<std::string> InputsOutputs();
    // "Not Moving?": what keeps an axis from moving.
    static std::vector<std::string> NotMoving();
};
