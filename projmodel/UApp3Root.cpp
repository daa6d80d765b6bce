/*
 * Builds the top of the project tree in a single pass through the constructor. It reads the
 * registry type and revision, adds the branches that these and the existing registry objects call
 * for, and finishes with _Initialize, which sets the root's own caption and image. The order of
 * the steps matters, because the fault page is placed by looking into a setup branch that must
 * already have been added.
 */
#include "projmodel/UApp3Root.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/vmMain.h"

#include <algorithm>
#include <initializer_list>

namespace {
bool OneOf(int t, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), t) != types.end(); }
}  // namespace

UApp3Root::UApp3Root(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idRoot);
    SetViewManager(new vmMain(vmMain::kDialog, this, view, resources));

    // Without a registry both stay 0, which fails the revision and type tests below, so the
    // branches that depend on them are left out.
    int r = 0;
    int t = 0;
    if (IRegistry* reg = _GetRegistryInterface()) {
        r = GetRegistryRev();
        RegTypeEnum type{};
        reg->GetCurrentRegistryType(type);
        t = static_cast<int>(type);
    }
    AddBranch(this, "UApp3Status");
    if (r >= 25) AddBranch(this, OneOf(t, {16, 17, 20}) ? "UApp3GraphVyxP" : "UApp3Graph");
    if (OneOf(t, {7, 21, 22})) AddBranch(this, "UApp3Hardware");
    AddBranch(this, "UApp3Setup");
    // The fault page (module families and Vyx-P drives) or the option
    // module's error page belongs to the setup branch, which places it
    // among its children; a setup node without it gets it last, and
    // without a setup node it hangs from the root.
    UAppNodeBase* setup = FindNode(idSetup);
    UAppNodeBase* diagParent = setup && setup != this ? setup : this;
    // GetChild may name a member of the chain other than its first, so FindHead is needed before
    // the search.
    auto* firstChild = diagParent != this && diagParent->GetChild()
                           ? dynamic_cast<UAppNodeBase*>(diagParent->GetChild()->FindHead())
                           : nullptr;
    const bool placed = firstChild && (firstChild->FindNode(idFaults) || firstChild->FindNode(idErrors));
    // Type 7 gets UApp3Errors and type 2 gets UApp3Faults; a type in neither list, such as 10,
    // gets no page here.
    if (!placed) {
        if (OneOf(t, {7, 21, 22})) AddBranch(diagParent, "UApp3Errors");
        else if (OneOf(t, {1, 2, 3, 4, 5, 6, 8, 9, 16, 17, 20})) AddBranch(diagParent, "UApp3Faults");
    }
    UAppNodeBase* devices = CreateBlankNode(uapp, view, resources, kDevicesVars, 2);
    AddChild(devices);
    AddBranch(this, "UApp3IoSetup");
    AddBranch(this, "UApp3Motion");
    AddBranch(this, "UApp3AllPrograms");
    AddBranch(this, "UApp3Network");

    AddBranch(devices, "UApp3Pls");
    if (AddressExists({0x5031})) AddBranch(devices, "UApp3Capture");
    if (AddressExists({0x5033})) AddBranch(devices, "UApp3Queue");
    if (AddressExists({0x50B7})) AddBranch(devices, "UApp3Timer");
    if (r >= 9) AddBranch(devices, "UApp3UserVariables");
    if (r >= 17) AddBranch(devices, "UApp3Bit");
    if (AddressExists({0x5201})) {
        AddBranch(devices, "UApp3ControlWords");
        AddBranch(devices, "UApp3StatusWords");
    }
    if (OneOf(t, {7, 21, 22}) && AddressExists({0x50BF})) AddBranch(devices, "UApp3Xol4PID");
    // Called from a constructor, this virtual call runs this class's version even when the object
    // is of a derived class.
    _Initialize();
}

UApp3Root::~UApp3Root() = default;

// A null from the factory skips the branch without a report, so code that relies on a branch has
// to look for it first, as the constructor does for the setup node.
void UApp3Root::AddBranch(UAppNodeBase* parent, const char* className) {
    if (UAppNodeBase* node = UAppNodeFactory::Create(className, m_pUApp, m_pSoftView, m_hResources))
        parent->AddChild(node);
}

int UApp3Root::_Initialize() {
    // Emptying the columns first keeps a repeated call from adding a second caption.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    int t = 0;
    if (IRegistry* reg = _GetRegistryInterface()) {
        RegTypeEnum type{};
        reg->GetCurrentRegistryType(type);
        t = static_cast<int>(type);
    }
    SetColumnAttribute(kAttrImage, t == 7 ? 57 : t == 21 ? 70 : t == 22 ? 71 : 1);
    SetColumnAttribute(kAttrExpanded, 1);
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + vmMain::kDialog);
    return 1;
}
