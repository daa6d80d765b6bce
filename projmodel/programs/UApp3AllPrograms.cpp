/*
 * Builds the branch node that groups a project's programs: it registers a factory under the name
 * "UApp3AllPrograms" and, in the constructor, adds the child collections. The cyclic and real-time
 * collections depend on an address check against the registry; the motion collection is added
 * unconditionally.
 */
#include "projmodel/programs/UApp3AllPrograms.h"

#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/ProgramPages.h"
#include "projmodel/programs/UApp3ProgramCyclicCollection.h"
#include "projmodel/programs/UApp3ProgramServoCollection.h"
#include "projmodel/programs/UApp3Programs.h"

namespace all_programs {

bool Exists(const UAppNodeBase& node, RegistryIdType object) {
    // A bare object id with zeros behind it asks for the object itself, and only a result of
    // exactly 1 counts as present.
    const RegistryIdType address[5] = {object, 0, 0, 0, 0};
    return node.DoesAddressExist(address) == 1;
}

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped branch{"UApp3AllPrograms", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3AllPrograms(u, v, r);
                                          }};
    return &branch;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace all_programs

UApp3AllPrograms::UApp3AllPrograms(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idAllPrograms);
    SetViewManager(MakeProgramPage(kBlankPage, this, view, resources));
    if (all_programs::Exists(*this, 20666)) AddChild(new UApp3ProgramCyclicCollection(uapp, view, resources));
    AddChild(new UApp3Programs(uapp, view, resources));
    if (all_programs::Exists(*this, 20664)) AddChild(new UApp3ProgramServoCollection(uapp, view, resources));
    _Initialize();
}

int UApp3AllPrograms::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    return 1;
}
