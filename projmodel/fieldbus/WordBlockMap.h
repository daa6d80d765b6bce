// What the word-block fieldbus maps (bit packs, the DeviceNet assembly map,
// the Profibus and EtherNet/IP module maps, the comms-module blocks) share:
// their variables named through the registry's variables interface, counts
// written only when they change, and the account of what a load left out.
//
// Loading a project never rewrites a stored map in silence: a map that
// drops entries on loading (variables this registry lacks, entries that do
// not fit or collide) says which in its load report and rewrites its table
// without them; the node tells the user and marks the project modified.
#pragma once
#include "corelib/RegistryEnums.h"
#include "projmodel/fieldbus/FieldbusBlobCodec.h"

#include <string>
#include <vector>

class CUApp;
class IKor3Variables;
class IRegistry;

namespace fieldbus {

// Resolvers over a variables interface (none: nothing resolves).
AddressOfHandle AddressResolver(IKor3Variables* variables, unsigned depth);
HandleOfAddress HandleResolver(IKor3Variables* variables);
// "20539.20817.8700" style text of an address, for reports.
std::string AddressText(const RegAddress& address);

// Writes an integer or a text only when the registry holds another value,
// so that loading an unchanged map changes nothing.
bool WriteIntIfChanged(IRegistry* registry, const RegistryIdType* address, int64_t value);
bool WriteTextIfChanged(IRegistry* registry, const RegistryIdType* address, const std::string& text);

// Why the map's drag and drop would refuse a loaded entry naming the
// variable with that size (1, 16 or 32 bits); empty when it would take it.
// Module blocks (Profibus, EtherNet/IP, the comms module): by the block's
// direction (1 master send, 0 master receive), the variable's type and
// access. The DeviceNet assembly blocks: by the variable's type.
std::string ModuleEntryRefusal(IKor3Variables* variables, int direction, int handle, uint16_t size);
std::string AssemblyEntryRefusal(IKor3Variables* variables, int handle, uint16_t size);

// The maps' check before a load: false, with ok 0 and the error text set,
// without a variables interface.
bool HaveVariables(IKor3Variables* variables, int& ok, std::string& error);

// The account of one load.
struct LoadReport {
    std::vector<std::string> dropped;  // one line per mapping left out
    bool rewritten = false;            // the stored table was written back without them
    void Clear() {
        dropped.clear();
        rewritten = false;
    }
    void Add(DecodeNotes& notes, const std::string& where) {
        for (const std::string& r : notes.reasons) dropped.push_back(where + ": " + r);
        notes = {};
    }
};

// Tells the user what a map's load left out (one warning box titled with the
// map's name) and marks the project modified; nothing when nothing was dropped.
void ReportLoad(CUApp* uapp, const std::string& mapName, const LoadReport& report);

}  // namespace fieldbus
