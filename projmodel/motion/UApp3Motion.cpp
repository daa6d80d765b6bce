/*
 * Builds the Motion branch and picks the motion objects that hang under it. The constructor sets
 * the node's id and page, has ChildClasses turn the registry's contents into a list of class
 * names, and adds a child for each name the factory can make. After that _Initialize gives the
 * branch its own caption and image.
 */
#include "projmodel/motion/UApp3Motion.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/motion/MotionIds.h"
#include "projmodel/setup/SetupPageKit.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Tests for a readable value at an address of up to four ids. Further ids are dropped, so the
// fifth entry stays 0: {kGear, kGearRatio} becomes those two followed by three zeros. A null
// registry gives false.
bool Exists(IRegistry* reg, std::initializer_list<RegistryIdType> ids) {
    RegistryIdType address[5] = {};
    int i = 0;
    for (RegistryIdType id : ids)
        if (i < 4) address[i++] = id;
    TqlVariant value;
    return reg && SUCCEEDED(reg->GetAttribute(address, ATTR_cvxValue, value));
}

// As the node base's address test: the registry has a node there.
bool ObjectExists(IRegistry* reg, RegistryIdType object) {
    const RegistryIdType address[5] = {object, 0, 0, 0, 0};
    return CUApp::RegistryHasAddress(reg, address);
}

bool MotionTypeOneOf(int t, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), t) != types.end(); }

}  // namespace

UApp3Motion::UApp3Motion(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    // Shares its type id with the all-programs branch.
    SetNodeID(idAllPrograms);
    SetViewManager(new vmMotion(kDialog, this, view, resources));
    // A null from the factory is skipped, so an unknown class name costs just that child.
    for (const std::string& name : ChildClasses(_GetRegistryInterface()))
        if (UAppNodeBase* child = UAppNodeFactory::Create(name, uapp, view, resources)) AddChild(child);
    _Initialize();
}

UApp3Motion::~UApp3Motion() = default;

std::vector<std::string> UApp3Motion::ChildClasses(IRegistry* reg) {
    namespace id = motion::ids;
    std::vector<std::string> names{"UApp3Jogs", "UApp3Homes", "UApp3Indexes"};
    // Either ratio address is enough, and the single test adds the name once even when both exist.
    if (Exists(reg, {id::kGear, id::kGearRatio}) || Exists(reg, {id::kGear, id::kGearRatioInData}))
        names.emplace_back("UApp3Gear");
    const int rev = setup::ModuleRev(reg);
    const int type = setup::RegistryType(reg);
    if (ObjectExists(reg, id::kCam)) names.emplace_back("UApp3Cams");
    if (ObjectExists(reg, id::kTorqueMode) && !(type >= 1 && type <= 6)) names.emplace_back("UApp3TorqueMode");
    // The limits are separate from those of torque mode: type 3 at revision 13 gets profiles but
    // no torque mode, and at revision 12 it gets neither.
    if (rev > 12 && MotionTypeOneOf(type, {3, 4, 6, 7, 9, 16, 17, 20, 21, 22})) names.emplace_back("UApp3Profiles");
    return names;
}

// There is no early return on m_bInitialized: each call empties the entries with RemoveAll and
// adds the caption afresh.
int UApp3Motion::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    m_bInitialized = 1;
    return 1;
}

vmMotion::vmMotion(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialog, node, view, resources) {}
