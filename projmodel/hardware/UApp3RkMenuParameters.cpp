/*
 * Creates the drive menu watch node with its page, and registers its class name with the node
 * factory during static initialisation so that the hardware branch can create it by name.
 */
#include "projmodel/hardware/UApp3RkMenuParameters.h"

#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/vmRkMenuParameter.h"

namespace rk_menu_node {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3RkMenuParameters", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3RkMenuParameters(u, v, r);
                                        }};
    return &node;
}
// This initialiser is what triggers the registration; removing it as unused would make creation by
// name fail.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace rk_menu_node

UApp3RkMenuParameters::UApp3RkMenuParameters(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idRkMenuParameters);
    SetViewManager(new vmRkMenuParameter(kDialog, this, view, resources));
    _Initialize();
}

int UApp3RkMenuParameters::_Initialize() {
    // Old columns are cleared first, so calling this again does not add the caption twice.
    RemoveAll();
    Add(TqlRes<std::string>("Drive Menu Watch"));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    return 1;
}
