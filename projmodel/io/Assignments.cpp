/*
 * Runs the page on which wires between source and destination nodes are viewed, made, retyped,
 * deleted and printed. Buttons, menu commands, the Delete key and drags end in Assign, DeleteWire,
 * EditPolarity or Drop, which change the ZentarWireing object and then call ReloadTrees. These
 * actions, apart from drags, work on the node remembered for each tree and on m_side, the side
 * clicked last. In "show only wired" the trees hold copies that ReloadTrees frees, so Real must
 * turn a shown node into the wiring's own node before the wiring is called. DialogLoaded expects
 * _FirstChangeMapping to have fetched both lists, and _CleanUpNode undoes the work of both.
 */
#include "projmodel/io/Assignments.h"
#include "platform/eventloop.h"

#include "appframe/PrintJob.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/io/WiringLists.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/CDlgWireProperties.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/ViewkitIds.h"

#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace assignments {

const UAppNodeFactory::Scoped* Register() {
    // A function-local static is built on the first call, so further calls hand out the same
    // registration instead of adding a second one.
    static UAppNodeFactory::Scoped node{"UApp3Assignments", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Assignments(u, v, r);
                                        }};
    return &node;
}
// Initialising this pointer makes the registration happen at static initialisation, without anyone
// having to call Register.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// The order is shared with m_buttons, which keeps each button's rectangle under the same index.
// SetSize relies on it too: 0 to 2 form the upper row and 3 to 6 the bottom row, so a button moved
// here changes rows.
constexpr UINT kButtons[8] = {vmAssignments::kAssign,   vmAssignments::kPolarity,  vmAssignments::kDelete,
                              vmAssignments::kPlusAll,  vmAssignments::kPlusWired, vmAssignments::kMinusWired,
                              vmAssignments::kMinusAll, 0};

const char* HelpText(UINT id) {
    switch (id) {
    case vmAssignments::kAssign: return "Create the Assignment between source and destination";
    case vmAssignments::kPolarity: return "Launch the Priority Dialog...";
    case vmAssignments::kDelete: return "Remove the Assignment";
    case vmAssignments::kPlusAll: return "Expand the Full Tree";
    case vmAssignments::kPlusWired: return "Expand the Tree for all assigned elements";
    case vmAssignments::kMinusWired: return "Contract the Tree to all assigned elements";
    case vmAssignments::kMinusAll: return "Contract the Full Tree";
    case vmAssignments::kOnlyWired: return "Show only the assignments that have a defined connection";
    default: return nullptr;
    }
}

// Looks only at the seven real ids, so the closing 0 of the table never matches. Callers use the
// result directly as an index into m_buttons and must therefore pass an id from the table, since
// -1 would index outside it.
int ButtonIndex(UINT id) {
    for (int k = 0; k < 7; ++k)
        if (kButtons[k] == id) return k;
    return -1;
}

// The cast gives null when the tree item is not a WireNode, so callers have to accept a null node
// for a click or drop.
WireNode* NodeOf(DWORD item) { return dynamic_cast<WireNode*>(CoSvcTreeCtrl::FindNode(item)); }

// The dragged wire node a drag carries; null when it carries none.
WireNode* Dragged(const QMimeData* data) {
    if (!data || !SvcIsOwnDrag(*data)) return nullptr;
    std::optional<uint32_t> value = SvcDragValue(*data, kSvcFormatNode);
    return value ? NodeOf(*value) : nullptr;
}

// Each action carries its command id as data, which is how the chosen entry is turned back into a
// command. A dismissed menu gives no action and so 0, which is why 0 can't serve as a real
// command.
UINT DefaultMenu(const std::vector<std::pair<UINT, std::string>>& entries) {
    // The menu runs its own event loop, in which it might be destroyed. The QPointer then turns
    // null and the delete below does nothing.
    QPointer<QMenu> menu = new QMenu;
    for (const auto& [id, text] : entries) {
        if (id == 0) menu->addSeparator();
        else menu->addAction(QString::fromStdString(text))->setData(id);
    }
    plat::EnteringEventLoop("a menu");
    QAction* chosen = menu->exec(QCursor::pos());
    // Read before the menu is deleted, because the action belongs to the menu and goes with it.
    const UINT command = chosen ? chosen->data().toUInt() : 0;
    delete menu.data();
    return command;
}

// Lines of a tree's wired branches, indented by depth.
void PrintTree(UAppNodeBase& node, PrintJob* job, WireNode* chain, int depth, const char* arrow, int side) {
    // Walks the siblings in a loop and the children by recursion. A node without wires is skipped
    // together with its whole branch, while a branch head that is not wired itself is still
    // printed to give its wired children a context.
    for (WireNode* n = chain; n; n = n->Next()) {
        if (!n->HasWires()) continue;
        const auto& stops = node.ColumnPositions();
        // Stops 0 to 4 are the indents, so deeper levels share the last one: a node at depth 6 is
        // printed at stop 4, clear of the arrow column at stop 5.
        job->AddLine(n->Text(0).c_str(), stops[static_cast<size_t>(std::min(depth, 4))], job->GetY(), nullptr);
        job->AddLine(n->IsWired() ? arrow : " ", stops[5], job->GetY(), nullptr);
        if (!n->Text(1).empty()) job->AddLine(n->Text(1).c_str(), stops[6], job->GetY(), nullptr);
        const std::string type =
            n->IsWired() && n->GetOwner() ? ZentarWireing::GetWireTypeText(n->GetOwner()->GetWireType(n), side) : " ";
        job->AddLineAtCP(type.empty() ? " " : type.c_str(), stops[7], nullptr);
        PrintTree(node, job, n->FirstChild(), depth + 1, arrow, side);
    }
}

}  // namespace assignments

vmAssignments::vmAssignments(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {}

// Releases only what is still held: _CleanUpNode sets the same pointers to null, so running it
// first doesn't lead to a second release.
vmAssignments::~vmAssignments() {
    DropWiredLists();
    for (ITreeList** list : {&m_sourceList, &m_destinationList})
        if (*list) (*list)->Release();
}

WireNode* vmAssignments::ShownSources() const {
    if (m_onlyWired) return m_wiredSources;
    ZentarWireing* wiring = Wiring();
    return wiring ? wiring->GetInputEvents() : nullptr;
}

WireNode* vmAssignments::ShownDestinations() const {
    if (m_onlyWired) return m_wiredDestinations;
    ZentarWireing* wiring = Wiring();
    return wiring ? wiring->GetOutputEvents() : nullptr;
}

// Finds the wiring's own node for a shown one. Side 1 searches the input events and any other
// value the output events, so the side must match the tree the node came from. The result is null
// without a node or a wiring, or when no point has the handle.
WireNode* vmAssignments::Real(WireNode* shown, int side) const {
    ZentarWireing* wiring = Wiring();
    if (!shown || !wiring) return nullptr;
    WireNode* tree = side == 1 ? wiring->GetInputEvents() : wiring->GetOutputEvents();
    // In the full view the trees show the wiring's own nodes, so the search ends here.
    if (WireNode::IsInTree(tree, shown)) return shown;
    // A copy of "show only wired": the real point of the same variable (and
    // for an extra row of a further wire, the row of the same wire).
    WireNode* point = tree ? tree->FindByHandle(shown->GetHandle(), 1) : nullptr;
    // Only a child row with a wire limit of 0 and no wires of its own can stand for a further
    // wire. Everything else is answered by the point itself.
    if (!point || !shown->Parent() || shown->GetWireLimit() != 0 || shown->Wires().size() > 0) return point;
    // The handle alone can't tell such rows apart, as they share it with their point, so the wire
    // index decides. A copy with index 2 gives the child row with index 2, or the point when there
    // is no such row.
    for (WireNode* row = point->FirstChild(); row; row = row->Next())
        if (row->GetHandle() == shown->GetHandle() && row->GetWireIndex() == shown->GetWireIndex()) return row;
    return point;
}

// Works whatever m_onlyWired says, because the switch may already be off while the copies still
// exist.
void vmAssignments::DropWiredLists() {
    ZentarWireing* wiring = Wiring();
    for (WireNode** list : {&m_wiredSources, &m_wiredDestinations})
        if (*list) {
            // The calc object is told while the nodes still exist, since afterwards the pointer
            // handed to it would refer to freed memory.
            if (wiring)
                if (AssignmentsCalcObject* calc = wiring->GetAssignmentsCalcObject()) calc->ForgetPoints(*list);
            (*list)->DeleteMeAndMySiblings();
            *list = nullptr;
        }
}

// Empties both lists before the copies they show are freed, then builds new copies if needed and
// loads the trees. In the full view the clicked nodes are kept, so a caller that removed a node or
// just switched modes must call Forget itself.
void vmAssignments::ReloadTrees() {
    ZentarWireing* wiring = Wiring();
    for (ITreeList* list : {m_sourceList, m_destinationList})
        if (list) list->RemoveAllData();
    // The clicked nodes may be copies that go with the lists.
    if (m_onlyWired) Forget();
    DropWiredLists();
    if (!wiring) return;
    if (m_onlyWired) {
        wiring->GetWireList(m_wiredSources, 1);
        wiring->GetWireList(m_wiredDestinations, 2);
    }
    if (m_sourceList)
        if (WireNode* first = ShownSources()) m_sourceList->LoadTree(*first);
    if (m_destinationList)
        if (WireNode* first = ShownDestinations()) m_destinationList->LoadTree(*first);
}

void vmAssignments::Forget() {
    m_source = m_destination = nullptr;
    m_side = 0;
}

// Needs both remembered nodes, whichever was clicked last. A missing one reaches IsWireAllowed as
// null, and the destination is the first argument there.
void vmAssignments::EnableAssign() {
    ZentarWireing* wiring = Wiring();
    const int allowed = wiring && wiring->IsWireAllowed(Real(m_destination, 2), Real(m_source, 1)) ? 1 : 0;
    EnableControl(kAssign, allowed ? TRUE : FALSE);
}

// Sets Delete and Polarity from the node clicked last; Assign depends on the pair and is left to
// EnableAssign. If a side is set but its node is null, the two buttons keep their state.
int vmAssignments::_UpdateControls() {
    WireNode* last = m_side == 1 ? m_source : m_side == 2 ? m_destination : nullptr;
    ZentarWireing* wiring = Wiring();
    if (!last) {
        if (m_side == 0) {
            EnableControl(kDelete, FALSE);
            EnableControl(kPolarity, FALSE);
        }
        return 1;
    }
    const BOOL modify = wiring && wiring->IsModifyAllowed(Real(last, m_side)) ? TRUE : FALSE;
    EnableControl(kDelete, modify);
    EnableControl(kPolarity, modify);
    return 1;
}

// Replaces only the node of the clicked side. A click in the source tree followed by one in the
// destination tree thus leaves a complete pair for Assign, with m_side at 2 for Delete and
// Polarity.
void vmAssignments::Click(int side, WireNode* node) {
    if (side == 1) m_source = node;
    else m_destination = node;
    m_side = side;
    EnableAssign();
    _UpdateControls();
}

int vmAssignments::LeftClick(UINT controlId, DWORD item) {
    if (controlId != kSourceTree && controlId != kDestinationTree) return 0;
    Click(controlId == kSourceTree ? 1 : 2, assignments::NodeOf(item));
    return 1;
}

// Remembers the node as a left click does, so that the menu's commands act on the node under the
// cursor. Outside the two trees both flags stay 0 and the menu gets no entries.
int vmAssignments::RightClick(UINT controlId, DWORD item) {
    int allowed = 0, modify = 0;
    ZentarWireing* wiring = Wiring();
    if (controlId == kSourceTree || controlId == kDestinationTree) {
        const int side = controlId == kSourceTree ? 1 : 2;
        WireNode* node = assignments::NodeOf(item);
        if (side == 1) m_source = node;
        else m_destination = node;
        m_side = side;
        if (wiring) {
            allowed = wiring->IsWireAllowed(Real(m_destination, 2), Real(m_source, 1)) ? 1 : 0;
            modify = wiring->IsModifyAllowed(Real(node, side)) ? 1 : 0;
        }
    }
    EnableControl(kAssign, allowed ? TRUE : FALSE);
    EnableControl(kPolarity, modify ? TRUE : FALSE);
    _UpdateControls();
    return ShowMenu(allowed, modify);
}

// Offers only what is possible now: with allowed 0 and modify 1 the entries are Delete, a
// separator and Polarity. The choice goes through HandleCommand, and the answer is 1 even when
// nothing was chosen.
int vmAssignments::ShowMenu(int allowed, int modify) {
    std::vector<std::pair<UINT, std::string>> entries;
    if (allowed) entries.emplace_back(kCmdAssign, "Assign");
    if (modify) {
        entries.emplace_back(kCmdDelete, "Delete");
        entries.emplace_back(0, "");
        entries.emplace_back(kCmdPolarity, "Polarity");
    }
    const UINT chosen = m_menu ? m_menu(entries) : assignments::DefaultMenu(entries);
    if (chosen) HandleCommand(chosen);
    return 1;
}

// Acts on the node clicked last and not on the item passed in. The key counts as handled even when
// DeleteWire refuses.
int vmAssignments::KeyPressed(UINT, DWORD, UINT key, LONG) {
    if (key != kDeleteKey) return 0;
    DeleteWire();
    return 1;
}

int vmAssignments::HandleCommand(UINT commandId) {
    switch (commandId) {
    case kCmdAssign: Assign(); return 1;
    case kCmdDelete: DeleteWire(); return 1;
    case kCmdPolarity: EditPolarity(); return 1;
    default: return 0;
    }
}

int vmAssignments::Assign() {
    ZentarWireing* wiring = Wiring();
    int done = 0;
    if (wiring && m_source && m_destination) {
        // Both nodes are resolved before the reload, which in "show only wired" frees the copies
        // that m_source and m_destination point to.
        WireNode* destination = Real(m_destination, 2);
        WireNode* source = Real(m_source, 1);
        // A new wire starts with the type kActiveOn; EditPolarity can change it later. If the
        // wiring refuses the wire, the remembered pair stays as it was.
        if (wiring->AddWire(destination, source, kActiveOn)) {
            done = 1;
            // Copies shown in "show only wired" go with the reload; the real points stay.
            m_source = m_onlyWired ? nullptr : source;
            m_destination = m_onlyWired ? nullptr : destination;
            if (m_onlyWired) m_side = 0;
            ReloadTrees();
        }
    }
    EnableAssign();
    _UpdateControls();
    return done;
}

// Removes the wire of the node clicked last. It checks IsModifyAllowed itself, because the Delete
// key gets here without regard to the button's state.
int vmAssignments::DeleteWire() {
    ZentarWireing* wiring = Wiring();
    WireNode* shown = m_side == 1 ? m_source : m_side == 2 ? m_destination : nullptr;
    WireNode* row = Real(shown, m_side);
    if (!wiring || !row || !wiring->IsModifyAllowed(row)) return 0;
    wiring->DeleteWire(row);
    // An extra row of a further wire goes with its wire.
    Forget();
    ReloadTrees();
    EnableAssign();
    _UpdateControls();
    return 1;
}

// Lets the user change the type of the wire at the node clicked last. Answers 0, with the wiring
// untouched, when there is no such node, when it may not be modified or when the dialog is
// cancelled.
int vmAssignments::EditPolarity() {
    ZentarWireing* wiring = Wiring();
    WireNode* shown = m_side == 1 ? m_source : m_side == 2 ? m_destination : nullptr;
    WireNode* row = Real(shown, m_side);
    if (!wiring || !row || !wiring->IsModifyAllowed(row)) return 0;
    WireNode* partner = wiring->GetWiredTo(row);
    // The clicked row may be either end of the wire. With m_side 2 the row is the destination and
    // its partner the source, so the dialog names them in the same order from both trees.
    WireNode* source = m_side == 1 ? row : partner;
    WireNode* destination = m_side == 1 ? partner : row;
    uint16_t type = wiring->GetWireType(row);
    const std::string sourceText = source ? source->GetUserAddress() : std::string();
    const std::string destinationText = destination ? destination->GetUserAddress() : std::string();
    int answer = IDCANCEL;
    // A runner that was set replaces the dialog and changes the type through its reference
    // parameter; the dialog hands it back in m_nWireType.
    if (m_polarityRunner) {
        answer = m_polarityRunner(type, sourceText, destinationText);
    } else {
        CUApp* uapp = GetpUApp();
        CSoftView* main = uapp ? uapp->GetMainWindow() : nullptr;
        CDlgWireProperties dialog(main ? main->GetWindow() : nullptr, _GetRegistryInterface());
        dialog.m_nWireType = type;
        dialog.SetWireNames(sourceText, destinationText);
        answer = dialog.DoModal();
        type = dialog.m_nWireType;
    }
    if (answer != IDOK) return 0;
    wiring->SetWireType(row, type);
    ReloadTrees();
    return 1;
}

// Tests the origin against the shown heads, because a dragged copy isn't part of the wiring's own
// trees, and only then asks the wiring about the real nodes. A drag within one tree is refused.
int vmAssignments::CanDrop(UINT controlId, WireNode* dragged, WireNode* target) {
    ZentarWireing* wiring = Wiring();
    if (!wiring || !dragged) return 0;
    WireNode* sources = ShownSources();
    WireNode* destinations = ShownDestinations();
    if (controlId == kSourceTree) {
        if (!WireNode::IsInTree(destinations, dragged) || WireNode::IsInTree(sources, dragged)) return 0;
        if (!target) {
            m_hover = nullptr;
            return 0;
        }
        // Over the source tree the dragged node is the destination; over the destination tree the
        // roles are the other way round.
        return wiring->IsWireAllowed(Real(dragged, 2), Real(target, 1));
    }
    if (controlId == kDestinationTree) {
        if (!WireNode::IsInTree(sources, dragged) || WireNode::IsInTree(destinations, dragged)) return 0;
        if (!target) {
            // Leaving the nodes ends the hover, so coming back to the same node starts its waiting
            // time afresh.
            m_hover = nullptr;
            return 0;
        }
        return wiring->IsWireAllowed(Real(target, 2), Real(dragged, 1));
    }
    return 0;
}

// Opens a collapsed branch when a drag rests on it long enough. It keeps no timer of its own and
// measures the time from one call to the next, so it depends on being called again while the
// cursor stays.
void vmAssignments::Hover(WireNode* target, ITreeList* list) {
    if (!target || target->GetSize() == 0 || target->Attr(0, WireNode::kAttrExpanded)) return;
    const std::time_t now = Now();
    if (target != m_hover) {
        m_hover = target;
        m_hoverSince = now;
    }
    const std::string ini = GetINIFileName();
    const long wait = static_cast<long>(plat::ProfileIntIn("GENERAL", "TREE_EXPAND_TIME", 1, 0, 3600, ini.c_str()));
    // With a wait of 1, a node reached at second 100 opens on a call at 101. The strict comparison
    // means that even a wait of 0 needs the clock to move on by a second. Setting m_hoverSince a
    // day ahead then makes this test fail for the same node.
    if (m_hoverSince < now && now - m_hoverSince >= wait) {
        target->SetAttr(0, WireNode::kAttrExpanded, 1);
        if (list) list->UpdateNode(target);
        // Not again while the cursor stays on it.
        m_hoverSince = now + 86400;
    }
}

int vmAssignments::TestDrag(DWORD item, UINT controlId, const QMimeData* data) {
    WireNode* target = assignments::NodeOf(item);
    const int allowed = CanDrop(controlId, assignments::Dragged(data), target);
    // Runs even when the drop is refused, so that a branch whose head can't take the wire can
    // still be opened to reach the nodes below it.
    if (target && (controlId == kSourceTree || controlId == kDestinationTree))
        Hover(target, controlId == kSourceTree ? m_sourceList : m_destinationList);
    return allowed;
}

// A nonzero answer from CanDrop proves that the wiring and both nodes exist, which is why they are
// used here without further tests. The real nodes are taken before ReloadTrees frees any copies.
int vmAssignments::Drop(UINT controlId, WireNode* dragged, WireNode* target) {
    if (!CanDrop(controlId, dragged, target)) return 0;
    ZentarWireing* wiring = Wiring();
    WireNode* destination = controlId == kSourceTree ? Real(dragged, 2) : Real(target, 2);
    WireNode* source = controlId == kSourceTree ? Real(target, 1) : Real(dragged, 1);
    if (wiring->AddWire(destination, source, kActiveOn)) {
        Forget();
        ReloadTrees();
    }
    return 1;
}

int vmAssignments::DropDrag(DWORD item, UINT controlId, const QMimeData* data) {
    return Drop(controlId, assignments::Dragged(data), assignments::NodeOf(item));
}

// HelpText doubles as the list of controls served here: an id without a text gets the value 0 and
// the answer 0. The switch answers its state and help id itself, and the rest goes to
// ServedButtonAttribute.
int vmAssignments::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    const char* help = assignments::HelpText(controlId);
    if (!help) {
        value = TqlVariant(0L);
        return 0;
    }
    if (controlId == kOnlyWired && attribute == ATTR_cvxValue) {
        value = TqlVariant(static_cast<long>(m_onlyWired));
        return 1;
    }
    if (controlId == kOnlyWired && attribute == ATTR_HelpId) {
        value = TqlVariant(371918L);
        return 1;
    }
    return io::ServedButtonAttribute(controlId, attribute, help, value);
}

// Turns changes in the controls into actions: a tree passes its item number as the value, and the
// buttons run the same methods as the menu. Unknown controls answer 0 and skip the update at the
// end.
int vmAssignments::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    ZentarWireing* wiring = Wiring();
    int result = 1;
    switch (controlId) {
    case kSourceTree:
    case kDestinationTree: {
        long item = 0;
        if (io::AsLong(value, item))
            Click(controlId == kSourceTree ? 1 : 2, assignments::NodeOf(static_cast<DWORD>(item)));
        break;
    }
    case kAssign: Assign(); break;
    case kPolarity: EditPolarity(); break;
    case kDelete: DeleteWire(); break;
    case kOnlyWired: {
        if (attribute != ATTR_cvxValue) return 1;
        long on = 0;
        io::AsLong(value, on);
        m_onlyWired = on ? 1 : 0;
        // Needed here because ReloadTrees forgets the nodes only while m_onlyWired is set. On
        // switching off, the flag is already 0 although the remembered nodes may be copies about
        // to be freed.
        Forget();
        ReloadTrees();
        break;
    }
    case kPlusAll: case kPlusWired: case kMinusWired: case kMinusAll: {
        if (!wiring) break;
        const int done = controlId == kPlusAll     ? wiring->PlusAll()
                         : controlId == kPlusWired ? wiring->PlusWired()
                         : controlId == kMinusWired ? wiring->MinusWired()
                                                    : wiring->MinusAll();
        // The lists are reloaded only when the wiring answers 1.
        if (done == 1) ReloadTrees();
        break;
    }
    default:
        return 0;
    }
    _UpdateControls();
    return result;
}

// Prepares one control at a time and answers 0 if it is missing or unknown. For buttons it also
// records the rectangle, from which SetSize later takes the width and height.
int vmAssignments::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    CUApp* uapp = GetpUApp();
    switch (controlId) {
    case kSplitter:
        return io::WiringLists::BindSplitter(*this, control, kSourcePane, kDestinationPane, "Assignments_Splitter");
    case kSourceTree:
    case kDestinationTree: {
        const bool source = controlId == kSourceTree;
        SetPublisherToCUApp(control);
        // A reference to the member pointer lets one piece of code serve both trees. A list from
        // an earlier mapping is released before the new one takes its place, and the last one is
        // released by _CleanUpNode or the destructor.
        ITreeList*& member = source ? m_sourceList : m_destinationList;
        if (member) member->Release();
        member = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!member) return 0;
        member->SetColumns(source ? std::vector<std::string>{"Source", "Assigned to", "Polarity"}
                                  : std::vector<std::string>{"Destination", "Set From", "Polarity"},
                           {-150.0f, -150.0f, 1.0f});
        control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
        if (uapp) member->SetImageList(&uapp->GetStandardImageList());
        member->SetPersistence(source ? "Assignments_Source_Window" : "Assignments_Destination_Window");
        member->SetDragType(4);
        member->AddDragFormat(4);
        return 1;
    }
    case kAssign:
    case kPolarity:
    case kDelete: {
        const int k = assignments::ButtonIndex(controlId);
        control->GetWindowRect(&m_buttons[k]);
        SetPublisherToCUApp(control, ATTR_cvxValue);
        ZentarWireing* wiring = Wiring();
        control->EnableWindow(wiring && wiring->IsWireAllowed(Real(m_destination, 2), Real(m_source, 1)) ? TRUE : FALSE);
        return 1;
    }
    case kOnlyWired:
        control->GetWindowRect(&m_check);
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kPlusAll: case kPlusWired: case kMinusWired: case kMinusAll:
        control->GetWindowRect(&m_buttons[assignments::ButtonIndex(controlId)]);
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    default:
        return 0;
    }
}

// Reacts only to the page's own dialog; others just get 1. The trees are filled before the calc
// object is connected to the lists, and m_bDialogLoaded then lets SetSize lay out the controls.
int vmAssignments::DialogLoaded(UINT dialogId) {
    if (dialogId != m_uiDialog) return 1;
    ReloadTrees();
    CUApp* uapp = GetpUApp();
    ZentarWireing* wiring = Wiring();
    if (AssignmentsCalcObject* calc = wiring ? wiring->GetAssignmentsCalcObject() : nullptr) {
        calc->Connect(m_sourceList, m_destinationList);
        calc->SetOnlineStatus(uapp && uapp->GetOnlineStatus() == 1 ? 1 : 0);
    }
    m_bDialogLoaded = 1;
    _UpdateControls();
    return 1;
}

// Only the value 1 counts as online; everything else is passed on as 0.
int vmAssignments::ChangeOnlineStatus(UINT online) {
    ZentarWireing* wiring = Wiring();
    if (AssignmentsCalcObject* calc = wiring ? wiring->GetAssignmentsCalcObject() : nullptr)
        calc->SetOnlineStatus(online == 1 ? 1 : 0);
    return 1;
}

void vmAssignments::RefreshView() {
    // In the full view ReloadTrees would keep the clicked nodes, so they are dropped here
    // explicitly.
    Forget();
    ReloadTrees();
}

// Takes things down in the order of their dependence: first the calc object lets go of the lists,
// then the lists let go of the nodes, and only then are the copies freed.
int vmAssignments::_CleanUpNode() {
    ZentarWireing* wiring = Wiring();
    if (AssignmentsCalcObject* calc = wiring ? wiring->GetAssignmentsCalcObject() : nullptr) calc->Disconnect();
    for (ITreeList** list : {&m_sourceList, &m_destinationList})
        if (*list) {
            (*list)->RemoveAllData();
            (*list)->Release();
            *list = nullptr;
        }
    Forget();
    DropWiredLists();
    m_hover = nullptr;
    m_bDialogLoaded = 0;
    return 1;
}

// Lays the page out from the bottom up: the expand and collapse row, the assign row above it, and
// the splitter in the height that remains. Each pane is simply filled by its tree. An empty area
// answers 0 and moves nothing.
int vmAssignments::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top) return 0;
    auto fill = [&](UINT id) {
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
        return 1;
    };
    if (dialogId == kSourcePane) return fill(kSourceTree);
    if (dialogId == kDestinationPane) return fill(kDestinationTree);
    // Until the dialog is loaded, its own size request is answered with 0; an unknown dialog gets
    // 1 without any action.
    if (dialogId != m_uiDialog || !m_bDialogLoaded) return dialogId == m_uiDialog ? 0 : 1;
    const int width = area.right - area.left, height = area.bottom - area.top;
    auto sizeOf = [](const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; };
    // The bottom row: the four expand and collapse buttons.
    int rowHeight = 0;
    for (int k = 3; k < 7; ++k) rowHeight = std::max<int>(rowHeight, sizeOf(m_buttons[k]).cy);
    int x = 5;
    // With a height of 400 and all controls 24 high, the bottom row starts at 400 - 5 - 24 = 371,
    // the upper row at 371 - 10 - 24 = 337, and the splitter is 332 high.
    const int bottomTop = height - 5 - rowHeight;
    for (int k = 3; k < 7; ++k) {
        const SIZE s = sizeOf(m_buttons[k]);
        if (IViewkit* c = GetControl(assignments::kButtons[k])) c->SetWindowPos(x, bottomTop, s.cx, s.cy);
        x += s.cx + 5;
    }
    // The row above: assign, delete, polarity, and the switch at the right.
    int upperHeight = sizeOf(m_check).cy;
    for (int k = 0; k < 3; ++k) upperHeight = std::max<int>(upperHeight, sizeOf(m_buttons[k]).cy);
    const int upperTop = bottomTop - 10 - upperHeight;
    x = 5;
    // This order differs from kButtons, where Polarity comes before Delete, so each rectangle is
    // looked up by id and not by position.
    for (UINT id : {kAssign, kDelete, kPolarity}) {
        const SIZE s = sizeOf(m_buttons[assignments::ButtonIndex(id)]);
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(x, upperTop, s.cx, s.cy);
        x += s.cx + 5;
    }
    const SIZE check = sizeOf(m_check);
    // At the right edge, but never over the buttons.
    if (IViewkit* c = GetControl(kOnlyWired)) c->SetWindowPos(std::max<int>(x + 5, width - 5 - check.cx), upperTop, check.cx, check.cy);
    // In a very low window upperTop can fall below 5, so the height is held at 0 instead of
    // turning negative.
    if (IViewkit* c = GetControl(kSplitter)) c->SetWindowPos(0, 0, width, std::max(0, upperTop - 5));
    return 1;
}

// ---- node ----

UApp3Assignments::UApp3Assignments(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idAssignments, kCaption, 25, kHelpIdBase + vmAssignments::kDialog) {
    SetViewManager(new vmAssignments(vmAssignments::kDialog, this, view, resources));
    _Initialize();
}

UApp3Assignments::~UApp3Assignments() = default;

// Prints the page only if bit 0x04 of the print options is set. The base class's Print runs in any
// case, even without a job.
void UApp3Assignments::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    ZentarWireing* wiring = io::Wiring(uapp);
    if (job && uapp && (uapp->GetPrintOptions() & 0x04)) {
        LOGFONT underlined = job->GetDefaultFont();
        underlined.lfUnderline = 1;
        // Must be set before PrintTree runs, which indexes the stops up to 7: 0 to 4 for the
        // indents, then the arrow, the partner and the polarity.
        m_columnPositions = {50, 75, 100, 125, 150, 300, 315, 515};
        const struct {
            const char* section;
            const char* headings[3];
            const char* arrow;
            int side;
            bool destination;
        } parts[2] = {{" - Source", {"Source", "Assigned to", "Polarity"}, "->", 1, false},
                      {" - Destination", {"Destination", "Set From", "Polarity"}, "<-", 1, true}};
        for (const auto& part : parts) {
            // The source part opens a new page and prints the footer; the destination part follows
            // on after an empty line.
            if (part.destination) job->AddLineAtCP(nullptr, 0, nullptr);
            else job->CreateNewPage();
            job->AddSectionHeader(GetCaption() + part.section, nullptr, 0);
            if (!part.destination) job->PrintFooter();
            // The headings use stops 0, 6 and 7, the same as the node, partner and type texts of
            // PrintTree, so the two must be changed together.
            job->AddLine(part.headings[0], m_columnPositions[0], job->GetY(), &underlined);
            job->AddLine(part.headings[1], m_columnPositions[6], job->GetY(), &underlined);
            job->AddLineAtCP(part.headings[2], m_columnPositions[7], &underlined);
            if (wiring)
                assignments::PrintTree(*this, job, part.destination ? wiring->GetOutputEvents() : wiring->GetInputEvents(),
                                       0, part.arrow, part.side);
        }
    }
    UAppNodeBase::Print(job);
}
