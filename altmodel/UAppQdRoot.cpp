/*
 * Builds the node tree in one pass inside the root's constructor. The registry type and module
 * revision are read once, then decide which setup, I/O, motion and DeviceNet nodes are made. The
 * same class also serves as a plain folder: CreateFolderNode uses the constructor with a dialog
 * argument, which adds no children, and fills in the caption and image itself. Nodes are handed to
 * their parent through AddChild, and the order of those calls is the order in which children are
 * added.
 */
#include "altmodel/UAppQdRoot.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/nodes/UAppQdAltMode.h"
#include "altmodel/nodes/UAppQdAnalogInput.h"
#include "altmodel/nodes/UAppQdAnalogInputWyb.h"
#include "altmodel/nodes/UAppQdAnalogOutput.h"
#include "altmodel/nodes/UAppQdAnalogOutputWyb.h"
#include "altmodel/nodes/UAppQdDeviceNet.h"
#include "altmodel/nodes/UAppQdFaults.h"
#include "altmodel/nodes/UAppQdGraph.h"
#include "altmodel/nodes/UAppQdHome.h"
#include "altmodel/nodes/UAppQdIndex.h"
#include "altmodel/nodes/UAppQdIndexGroup.h"
#include "altmodel/nodes/UAppQdJog.h"
#include "altmodel/nodes/UAppQdMotor.h"
#include "altmodel/nodes/UAppQdOutput.h"
#include "altmodel/nodes/UAppQdPosition.h"
#include "altmodel/nodes/UAppQdRamps.h"
#include "altmodel/nodes/UAppQdSetup.h"
#include "altmodel/nodes/UAppQdSetupWyb.h"
#include "altmodel/nodes/UAppQdShunt.h"
#include "altmodel/nodes/UAppQdStatus.h"
#include "altmodel/nodes/UAppQdTeach.h"
#include "altmodel/nodes/UAppQdTorque.h"
#include "altmodel/nodes/UAppQdTuning.h"
#include "altmodel/nodes/UAppQdUserUnits.h"
#include "altmodel/nodes/UAppQdVelocity.h"
#include "altmodel/nodes/UappQdInput.h"
#include "corelib/IRegistry.h"
#include "projmodel/vmMain.h"

UAppQdRoot* CreateFolderNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, UINT dialog, const std::string& caption,
                             int image) {
    auto* folder = new UAppQdRoot(uapp, view, resources, dialog);
    // The folder constructor does not call _Initialize, so the column is filled here. Clearing
    // first leaves the caption as the only entry, and the attributes are set after it.
    folder->RemoveAll();
    folder->Add(TqlRes<std::string>(caption));
    folder->SetColumnAttribute(UAppNodeBase::kAttrImage, static_cast<DWORD>(image));
    folder->SetColumnAttribute(UAppNodeBase::kAttrExpanded, 1);
    return folder;
}

// A folder carries idRoot just as the real root does, so the node ID alone does not tell the two
// apart.
UAppQdRoot::UAppQdRoot(CUApp* uapp, CSoftView* view, HINSTANCE resources, UINT dialog)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idRoot);
    SetViewManager(new vmMain(dialog, this, view, resources));
}

UAppQdRoot::UAppQdRoot(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idRoot);
    SetViewManager(new vmMain(kRootDialog, this, view, resources));
    // Both values are read once, here. A registry whose type or revision changes later needs a new
    // root to get the matching nodes.
    const int t = qd::RegistryType(*this);
    const int rev = qd::ModuleRev(*this);
    const bool base = qd::IsBaseType(t);
    const bool indexer = qd::IsIndexerType(t);
    // During construction this call reaches UAppQdRoot's own version, even if a class derived from
    // it overrides _Initialize.
    _Initialize();

    AddChild(new UAppQdStatus(uapp, view, resources));
    AddChild(new UAppQdGraph(uapp, view, resources));
    // Stays null for a type that is neither base nor indexer. The whole setup branch, with its
    // faults node, is then left out, and no null child is added.
    UAppNodeBase* setup = nullptr;
    if (base) setup = new UAppQdSetupWyb(uapp, view, resources);
    else if (indexer) setup = new UAppQdSetup(uapp, view, resources);
    if (setup) {
        AddChild(setup);
        setup->AddChild(new UAppQdMotor(uapp, view, resources));
        if (indexer) setup->AddChild(new UAppQdUserUnits(uapp, view, resources));
        setup->AddChild(new UAppQdPosition(uapp, view, resources));
        setup->AddChild(new UAppQdVelocity(uapp, view, resources));
        setup->AddChild(new UAppQdRamps(uapp, view, resources));
        setup->AddChild(new UAppQdTorque(uapp, view, resources));
        setup->AddChild(new UAppQdTuning(uapp, view, resources));
        if (t == 13 || t == 14 || t == 15) setup->AddChild(new UAppQdShunt(uapp, view, resources));
        if (indexer) setup->AddChild(new UAppQdAltMode(uapp, view, resources));
        // A base type gets the teach node at any revision, an indexer from revision 30 on:
        // revision 29 goes without it, revision 30 has it.
        if (base || (indexer && rev >= 30)) setup->AddChild(new UAppQdTeach(uapp, view, resources));
        setup->AddChild(new UAppQdFaults(uapp, view, resources));
    }

    // Same condition as for the teach node above. It picks one of two node classes for the analog
    // input and again for the analog output, so an indexer at revision 29 gets UAppQdAnalogInput
    // and one at revision 30 gets UAppQdAnalogInputWyb. Both choices use this one flag and so
    // cannot disagree.
    const bool userRange = base || (indexer && rev >= 30);
    UAppQdRoot* io = CreateFolderNode(uapp, view, resources, kRootDialog, LoadStringA(kIoCaption), 19);
    io->AddChild(new UappQdInput(uapp, view, resources));
    io->AddChild(new UAppQdOutput(uapp, view, resources));
    if (userRange) io->AddChild(new UAppQdAnalogInputWyb(uapp, view, resources));
    else io->AddChild(new UAppQdAnalogInput(uapp, view, resources));
    AddChild(io);
    if (userRange) io->AddChild(new UAppQdAnalogOutputWyb(uapp, view, resources));
    else io->AddChild(new UAppQdAnalogOutput(uapp, view, resources));

    // Only indexers get the motion folder. It is filled completely before it is added to the root.
    if (indexer) {
        UAppQdRoot* motion = CreateFolderNode(uapp, view, resources, kRootDialog, LoadStringA(kMotionCaption), 18);
        motion->AddChild(new UAppQdJog(uapp, view, resources));
        motion->AddChild(new UAppQdHome(uapp, view, resources));
        auto* group = new UAppQdIndexGroup(uapp, view, resources);
        // Makes 16 index nodes, numbered from 0 to 15; the number passed tells each node which
        // index it stands for.
        for (int i = 0; i < 16; ++i) group->AddChild(new UAppQdIndex(uapp, view, resources, i));
        motion->AddChild(group);
        AddChild(motion);
    }
    if (qd::IsDeviceNetType(t)) {
        UAppQdRoot* dn = CreateFolderNode(uapp, view, resources, kRootDialog, LoadStringA(kDeviceNetCaption), 40);
        dn->AddChild(new UAppQdDeviceNet(uapp, view, resources));
        AddChild(dn);
    }
}

// This class has no data members of its own to free. The children and the view manager were handed
// to the base through AddChild and SetViewManager.
UAppQdRoot::~UAppQdRoot() = default;

int UAppQdRoot::_Initialize() {
    // Clearing first keeps a repeated call from adding a second caption.
    RemoveAll();
    Add(TqlRes<std::string>(std::string("NEW ROOT - FIX ME")));
    SetColumnAttribute(kAttrImage, 1);
    SetColumnAttribute(kAttrExpanded, 1);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    return 1;
}
