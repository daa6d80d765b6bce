/*
 * Manages the collection of indexes in the tree, with its add and delete commands, and the node of
 * a single index. OnUpdateCommand greys the commands while online, and OnCommand tests the online
 * state again before it acts, so a command that still gets through is refused with a message.
 * Adding goes through AddIndex, which validates first and then passes a new node to
 * AddNewInstance, while CreateInstanceNode makes a node for a number it is given. A single index
 * handles no command itself but hands the id to its view.
 */
#include "projmodel/motion/UApp3Indexes.h"

#include "appframe/PrintJob.h"
#include "corelib/CCmdUI.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/MotionIds.h"
#include "projmodel/motion/vmIndex.h"

const motion::InstanceKind UApp3Indexes::kKind = {
    motion::ids::kIndex, motion::ids::kIndexInstance, motion::ids::kInitiate, UAppNodeBase::idIndexes,
    UAppNodeBase::idIndex, kCaption, 8, 9, vmIndex::kDialog, "Index #%d", 0, "Indexes_Window"};

UApp3Indexes::UApp3Indexes(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionCollection(uapp, view, resources, kKind) {
    SetViewManager(new vmIndexes(vmCommonInstances::kDialog, this, view, resources));
    // The qualified name says which version runs: within a constructor, a virtual call would not
    // reach an override in a derived class anyway.
    UApp3Indexes::_Initialize();
}

UApp3Indexes::~UApp3Indexes() = default;

int UApp3Indexes::_Initialize() {
    // Once the flag is set, a further call leaves the menu entries as they are.
    if (m_bInitialized) return 1;
    m_CommandItems.SetItem(0, kCmdNewIndex, "&New Index", 0, 1);
    m_CommandItems.SetItem(1, kCmdDeleteIndex, "&Delete Index", 1, 1);
    return MotionCollection::_Initialize();
}

UAppCommonInstance* UApp3Indexes::CreateInstanceNode(int number) {
    auto* node = new UApp3Index(m_pUApp, m_pSoftView, m_hResources);
    // The number is set before the insertion, so the node already carries it when it enters the
    // collection.
    node->SetInstance(number);
    InsertInstance(node);
    return node;
}

// Returns 1 for both index commands even when they are refused or the add fails, because the
// command has been dealt with; other ids go to the node base.
int UApp3Indexes::OnCommand(UINT id, LONG data) {
    switch (id) {
    case kCmdNewIndex:
        if (UAppIsOnline(m_pUApp)) {
            plat::MessageBox("Add New Index is only available when you are offline.", "Add New Index",
                             MB_OK | MB_ICONWARNING);
            return 1;
        }
        AddIndex();
        return 1;
    case kCmdDeleteIndex:
        if (UAppIsOnline(m_pUApp)) {
            plat::MessageBox("Delete Index is only available when you are offline.", "Delete Index",
                             MB_OK | MB_ICONWARNING);
            return 1;
        }
        if (GetSize() > 1) SetSize(1);
        SetColumnAttribute(kAttrExpanded, 1);
        DeleteCurrentInstance();
        return 1;
    default:
        return UAppNodeBase::OnCommand(id, data);
    }
}

// Returns 1 for an id it knows, whether the item ends up enabled or not, and 0 for a null ui or an
// unknown id.
int UApp3Indexes::OnUpdateCommand(CCmdUI* ui, int) {
    if (!ui) return 0;
    const bool online = UAppIsOnline(m_pUApp);
    const UAppNodeBase* current = m_pUApp ? m_pUApp->GetUappCurrent() : nullptr;
    switch (ui->m_nID) {
    // Needs both a current instance and this collection as the application's current node.
    case kCmdNew: ui->Enable(GetCurrentInstance() && current == this); return 1;
    case kCmdNewIndex: ui->Enable(!online); return 1;
    case kCmdDeleteIndex: {
        // Delete applies when an index is current, or when a collection of indexes is current and
        // its own current instance is an index. The order of the tests matters: the node id is
        // checked before the cast, and the instance is checked for null before its id is read.
        const bool index = current && (current->GetNodeID() == idIndex ||
                                       (current->GetNodeID() == idIndexes &&
                                        static_cast<const UApp3Indexes*>(current)->GetCurrentInstance() &&
                                        static_cast<const UApp3Indexes*>(current)->GetCurrentInstance()->GetNodeID() ==
                                            idIndex));
        ui->Enable(!online && index);
        return 1;
    }
    default: return 0;
    }
}

int UApp3Indexes::AddIndex() {
    // These two steps come before the validation, so they take effect even when the add is then
    // refused.
    if (GetSize() > 1) SetSize(1);
    SetColumnAttribute(kAttrExpanded, 1);
    int valid = 1;
    std::string messages = "Can Not Add Index, until current is valid.\n";
    // The qualified call runs the node base's check and not an override. The verdict comes back in
    // valid, which starts at 1; a 0 ends the add before a node is created.
    UAppNodeBase::AmIValid(valid, 1, messages, 0);
    if (!valid) {
        plat::MessageBox(messages, {}, MB_OK | MB_ICONERROR);
        return 0;
    }
    // A node the registry refuses is deleted by the add step.
    return AddNewInstance(new UApp3Index(m_pUApp, m_pSoftView, m_hResources));
}

vmIndexes::vmIndexes(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmMotionInstances(dialog, node, view, resources, UApp3Indexes::kKind) {}

// ---- one index ----

UApp3Index::UApp3Index(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : MotionInstance(uapp, view, resources, UApp3Indexes::kKind) {
    m_commands.SetItem(0, kCmdZoom, "&Zoom", 0, 1);
    SetViewManager(new vmIndex(vmIndex::kDialog, this, view, resources));
}

UApp3Index::~UApp3Index() = default;

// No id is filtered here, so kCmdZoom reaches the view like any other. Without a view the result
// is 0, not handled.
int UApp3Index::OnCommand(UINT id, LONG) { return m_pView ? m_pView->HandleCommand(id) : 0; }

int UApp3Index::OnUpdateCommand(CCmdUI* ui, int) {
    if (!ui) return 0;
    switch (ui->m_nID) {
    case UApp3Indexes::kCmdNew:
    case UApp3Indexes::kCmdDelete:
    case UApp3Indexes::kCmdDeleteIndex: {
        const bool enable = !UAppIsOnline(m_pUApp);
        ui->Enable(enable);
        // While online the item is disabled and the result is 0, unlike in the collection, which
        // returns 1 for items it disables.
        return enable ? 1 : 0;
    }
    default: return 0;
    }
}

void UApp3Index::Print(PrintJob* job) {
    if (PrintHead(job)) {
        m_columnPositions = {50, 75, 100, 125, 300};
        namespace id = motion::ids;
        PrintRows(job, 4, 4,
                  {{id::kName, 1}, {8194, 1}, {8212, 1}, {8198, 1}, {8197, 1}, {8195, 1}, {8196, 1}, {8665, 1},
                   {8664, 2}, {8384, 1}, {8382, 2}, {8383, 2}, {8546, 2}, {8543, 2}, {8256, 2}, {8544, 2},
                   {8523, 2}, {8524, 2}, {8199, 3}, {8200, 3}},
                  {{12, "Registration:"}});
    }
    // The base's printing runs whether or not PrintHead allowed the rows above.
    UAppNodeBase::Print(job);
}
