/*
 * Runs the page of one motion program: it binds the dialog's controls, fills the program and task
 * combo boxes and the two assignment trees, and passes attribute reads and writes on to the
 * registry. _FirstChangeMapping attaches each control as it is asked for, and GetAttribute and
 * SetAttribute then serve the controls by id. Both combo boxes end in an entry with the value
 * kCreateEntry; choosing it goes to CreateProgram or CreateTask instead of selecting a number. The
 * tree pointers are shared by binding, loading, the assignments calculation and cleanup, so they
 * are either null or a reference that the page still has to release. DialogLoaded must have run
 * for the page's own dialog before SetSize lays anything out.
 */
#include "projmodel/programs/vmProgram.h"

#include "corelib/IRegistry.h"
#include "corelib/KorBaseCalculationObject.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "projmodel/programs/UApp3Programs.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"
#include "registry/VariantInt.h"
#include "viewkit/IControlData.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Number(long n) { return std::to_string(n); }

long AsLong(const TqlVariant& v) { return static_cast<long>(v); }

}  // namespace

vmProgram::vmProgram(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : ProgramPageBase(kDialog, node, view, resources, kPrograms, kProgramInstance, 0, "Program_Splitter") {}

// _CleanUpNode sets both pointers to null after releasing them, so a page that was cleaned up
// first does not release its trees twice here.
vmProgram::~vmProgram() {
    if (m_pDestinationTree) m_pDestinationTree->Release();
    if (m_pSourceTree) m_pSourceTree->Release();
}

// The cast gives null for a missing node as well as for a node of another type, so callers have to
// test the result.
UApp3CommonInstances* vmProgram::Collection() const {
    auto* instance = dynamic_cast<UAppCommonInstance*>(m_pNode);
    return instance ? instance->GetCollection() : nullptr;
}

int vmProgram::HasTasks() const {
    const RegistryIdType table[5] = {kTasks, kTableSize, 0, 0, 0};
    // The revision is tested first, so the registry is not asked for the task table when the
    // revision is 9 or lower.
    return GetRegistryRev() > 9 && DoesAddressExist(table) ? 1 : 0;
}

int vmProgram::CurrentTask() const {
    RegistryIdType at[5] = {};
    TqlVariant v;
    IRegistry* reg = _GetRegistryInterface();
    // A result of 0 is ambiguous: it stands for task 0 and also for a missing registry, an address
    // that could not be built or a failed read.
    if (!ProgramAddress(kThreadNumber, at) || !reg || FAILED(reg->GetAttribute(at, ATTR_cvxValue, v))) return 0;
    return static_cast<int>(AsLong(v));
}

// ---- binding ----

int vmProgram::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    // A result of zero or more means the edit tab has dealt with the control and is the final
    // answer. A negative one leaves the control to the switch below.
    const int edit = BindEditControl(controlId, control);
    if (edit >= 0) return edit;
    CUApp* uapp = GetpUApp();
    switch (controlId) {
    case kName:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    case kTaskTitle:
        control->ShowWindow(HasTasks() ? TRUE : FALSE);
        return 1;
    case kTab: {
        // The assignments setting is read when the tab control is bound; without an application
        // object the page has the "Edit" tab alone.
        std::vector<std::pair<UINT, std::string>> tabs = {{kEditDialog, "Edit"}};
        if (uapp && uapp->GetShowAssignments()) tabs.emplace_back(kAssignmentsDialog, "Assignments");
        return LoadTabs(tabs);
    }
    case kAssignmentsSplitter: {
        auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter);
        if (!splitter) return 0;
        if (uapp) splitter->SetContainer(uapp);
        splitter->CreateLeftPane(kDestinationPane);
        splitter->CreateRightPane(kSourcePane);
        splitter->SetPersistence("Program_Assignments_Splitter");
        splitter->Release();
        return 1;
    }
    case kDestinationTree:
    case kSourceTree:
        return BindAssignmentsTree(controlId, control);
    case kIoPicker:
    case kOperatorPicker:
        SetPublisherToCUApp(control);
        return 1;
    case kProgramCombo:
        return FillProgramCombo(control);
    case kTaskCombo:
        return FillTaskCombo(control);
    default:
        return 0;
    }
}

// Lists each program under its own number, then adds the create entry, whose text is one above the
// highest number found. With programs 0, 1 and 4 the last entry reads "5", so gaps are not
// offered. With no programs highest stays -1 and the entry reads "0".
int vmProgram::FillProgramCombo(IViewkit* control) {
    auto* data = QueryControl<IControlData>(control, IID_IControlData);
    if (!data) return 0;
    long highest = -1;
    if (UApp3CommonInstances* collection = Collection()) {
        for (UAppCommonInstance* program : collection->Instances()) {
            data->AddString(Number(program->GetInstance()), static_cast<WORD>(program->GetInstance()));
            m_pLastListedProgram = program;
            highest = std::max<long>(highest, program->GetInstance());
        }
    }
    data->AddString(Number(highest + 1), kCreateEntry);
    data->Release();
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

// Task numbers run from 0 up to the table size less one. A size of 3 gives "0", "1" and "2", then
// the create entry shown as "3". A size that cannot be read counts as 0, which leaves just the
// create entry, shown as "0".
int vmProgram::FillTaskCombo(IViewkit* control) {
    auto* data = QueryControl<IControlData>(control, IID_IControlData);
    if (!data) return 0;
    if (HasTasks()) {
        control->ShowWindow(TRUE);
        TqlVariant v;
        IRegistry* reg = _GetRegistryInterface();
        const RegistryIdType table[5] = {kTasks, kTableSize, 0, 0, 0};
        const long tasks = reg && SUCCEEDED(reg->GetAttribute(table, ATTR_cvxValue, v)) ? AsLong(v) : 0;
        for (long i = 0; i < tasks; ++i) {
            data->AddString(Number(i), static_cast<WORD>(i));
            m_nLastListedTask = static_cast<int>(i);
        }
        data->AddString(Number(tasks), kCreateEntry);
    } else {
        // Without tasks the combo box is hidden but still gets one entry, so its list is not
        // empty.
        control->ShowWindow(FALSE);
        data->AddString("0", kCreateEntry);
    }
    data->Release();
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

int vmProgram::BindAssignmentsTree(UINT controlId, IViewkit* control) {
    CUApp* uapp = GetpUApp();
    SetPublisherToCUApp(control);
    // A reference to the pointer lets the same code bind either tree. A tree bound earlier is
    // released before its pointer is overwritten, or that reference would be lost.
    ITreeList*& member = controlId == kDestinationTree ? m_pDestinationTree : m_pSourceTree;
    if (member) member->Release();
    member = QueryControl<ITreeList>(control, IID_ITreeList);
    // The member is null at this point, and the loading code and the cleanup both skip a null
    // tree.
    if (!member) return 0;
    control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources);
    if (uapp) member->SetImageList(&uapp->GetStandardImageList());
    if (controlId == kDestinationTree) {
        member->SetColumns({"Destination", "Set From", "Polarity"});
        member->SetDragType(0);
        member->SetPersistence("Program_Destination_Window");
    } else {
        member->SetColumns({"Source", "Assigned to", "Polarity"});
        member->SetDragType(0);
        member->SetPersistence("Program_Source_Window");
    }
    // This fills both trees, not just the one bound now. On the first binding the other pointer
    // may still be null and is skipped; when the second tree is bound, the first is loaded again.
    LoadAssignmentsTrees();
    return 1;
}

void vmProgram::LoadAssignmentsTrees() {
    for (bool destination : {true, false}) {
        ITreeList* list = destination ? m_pDestinationTree : m_pSourceTree;
        if (!list) continue;
        WireNode* branch = ProgramBranch(destination);
        TqlNode<>* first = branch ? branch->GetChild() : nullptr;
        // LoadTree is given the head of the child list, found from whichever child the branch
        // returns. A missing or empty branch clears the list, so rows from an earlier load do not
        // stay on screen.
        if (first) list->LoadTree(*first->FindHead());
        else list->RemoveAllData();
    }
}

// ---- page events ----

AssignmentsCalcObject* vmProgram::AssignmentsCalc(bool onlyWhenShown) const {
    CUApp* uapp = GetpUApp();
    // Cleanup passes false for onlyWhenShown, so it still reaches the calculation when the project
    // has stopped showing assignments since the page connected.
    if (!uapp || !uapp->GetWiring() || (onlyWhenShown && !uapp->GetShowAssignments())) return nullptr;
    return uapp->GetWiring()->GetAssignmentsCalcObject();
}

int vmProgram::DialogLoaded(UINT dialogId) {
    EditDialogLoaded(dialogId);
    if (dialogId == kDialog) {
        if (AssignmentsCalcObject* calc = AssignmentsCalc(true)) calc->Connect(m_pSourceTree, m_pDestinationTree);
        // SetSize returns 0 until this flag is set. It is set before the base class call below, so
        // a resize made during that call is not turned away.
        m_bDialogLoaded = 1;
        // For these registry types the task combo box and its title are hidden whatever HasTasks
        // says.
        switch (RegistryType()) {
        case 1:
        case 2:
        case 5:
        case 8:
            ShowControl(kTaskCombo, FALSE);
            ShowControl(kTaskTitle, FALSE);
            break;
        default:
            break;
        }
    }
    return BaseViewManager::DialogLoaded(dialogId);
}

int vmProgram::SetSize(UINT dialogId, RECT& viewRect) {
    // A rectangle without width or height is ignored, as is any resize that comes before the
    // page's own dialog has loaded.
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top || !m_bDialogLoaded) return 0;
    if (dialogId == kDialog) return BaseViewManager::SetSize(dialogId, viewRect);
    // As in the binding, a negative result means that the dialog does not belong to the edit tab.
    const int edit = SizeEditDialog(dialogId, viewRect);
    if (edit >= 0) return edit;
    switch (dialogId) {
    case kDestinationPane:
        return FillDialog(kDestinationTree, viewRect);
    case kSourcePane:
        return FillDialog(kSourceTree, viewRect);
    case kAssignmentsDialog:
        return FillDialog(kAssignmentsSplitter, viewRect);
    case kIoPickerDialog:
        return FillDialog(kIoPicker, viewRect);
    case kOperatorPickerDialog:
        return FillDialog(kOperatorPicker, viewRect);
    default:
        return 1;
    }
}

int vmProgram::ChangeOnlineStatus(UINT online) {
    // Just the value 1 counts as online; any other status is passed on as 0.
    if (AssignmentsCalcObject* calc = AssignmentsCalc(true)) calc->SetOnlineStatus(online == 1 ? 1 : 0);
    return 1;
}

void vmProgram::RefreshView() {
    ProgramPageBase::RefreshView();
    LoadAssignmentsTrees();
}

// The calculation was given the tree pointers in DialogLoaded, so it is disconnected before the
// trees are released. Setting the pointers to null afterwards keeps the destructor from releasing
// them again and makes a later LoadAssignmentsTrees skip them.
int vmProgram::_CleanUpNode() {
    if (AssignmentsCalcObject* calc = AssignmentsCalc(false)) calc->Disconnect();
    if (m_pDestinationTree) m_pDestinationTree->Release();
    if (m_pSourceTree) m_pSourceTree->Release();
    m_pDestinationTree = nullptr;
    m_pSourceTree = nullptr;
    CleanUpEditTab();
    return 1;
}

// ---- values ----

int vmProgram::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    switch (controlId) {
    case kName:
        value = _GetAttribute(controlId, attribute);
        return 1;
    case kProgramCombo:
        switch (attribute) {
        case ATTR_HelpString:
            value = TqlVariant("Select Program Number, Create Program");
            return 1;
        case ATTR_cvxValue:
            // The combo box shows the number of the page's own node, not a stored selection, so it
            // cannot drift from the program on display.
            value = TqlVariant(static_cast<long>(m_pNode ? m_pNode->GetNodeInstance() : 0));
            return 1;
        case ATTR_HelpId: {
            RegistryIdType at[5] = {};
            IRegistry* reg = _GetRegistryInterface();
            // A help id that cannot be read becomes 0 and still counts as answered.
            if (!reg || !ProgramAddress(0, at) || FAILED(reg->GetAttribute(at, ATTR_HelpId, value)))
                value = TqlVariant(0L);
            return 1;
        }
        case ATTR_cvxWarning:
            value = TqlVariant(0L);
            return 1;
        default:
            // The remaining attributes are answered as if the name control had asked for them.
            value = _GetAttribute(kName, attribute);
            return 1;
        }
    case kTaskCombo: {
        // Returning 0 leaves the value as the caller passed it in. The test here is on the
        // revision alone, without the look at the task table that HasTasks adds.
        if (GetRegistryRev() <= 9) return 0;
        if (attribute == ATTR_HelpString) {
            value = TqlVariant("Select Task Number, Create Task");
            return 1;
        }
        if (attribute == ATTR_cvxWarning) {
            value = TqlVariant(0L);
            return 1;
        }
        RegistryIdType at[5] = {};
        IRegistry* reg = _GetRegistryInterface();
        // Attributes not handled above come from the program's thread number, so ATTR_cvxValue
        // yields its current task. Unlike the help id of the program combo box, a failed read is
        // reported as 0.
        if (!reg || !ProgramAddress(kThreadNumber, at) || FAILED(reg->GetAttribute(at, attribute, value))) return 0;
        return 1;
    }
    default:
        value = TqlVariant(0L);
        return 0;
    }
}

int vmProgram::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    CUApp* uapp = GetpUApp();
    switch (controlId) {
    case kName: {
        const int written = _SetAttribute(controlId, attribute, value);
        if (attribute == ATTR_cvxValue) ProgramRenamed(value.GetText());
        return written;
    }
    case kShowNode:
        if (uapp) uapp->ChangeView(reinterpret_cast<UAppNodeBase*>(static_cast<uintptr_t>(AsLong(value))));
        return 1;
    case kProgramCombo: {
        const long chosen = AsLong(value);
        // An ordinary entry carries a program number. On the page of program 1, choosing 3 looks
        // up the program with instance 3 and requests its page; nothing is written to the
        // registry.
        if (chosen != kCreateEntry) {
            if (UApp3CommonInstances* collection = Collection())
                for (UAppCommonInstance* program : collection->Instances())
                    if (program->GetInstance() == chosen) {
                        if (uapp) uapp->RequestNodePage(program);
                        return 1;
                    }
            // The chosen number has no program in the collection, so the combo box goes back to
            // the page's own number.
            SelectOwn(kProgramCombo);
            return 1;
        }
        // If creation is refused, declined or fails, the combo box would otherwise stay on the
        // create entry.
        if (!CreateProgram()) SelectOwn(kProgramCombo);
        return 1;
    }
    case kTaskCombo: {
        RegistryIdType at[5] = {};
        IRegistry* reg = _GetRegistryInterface();
        // An ordinary entry assigns the program to that task by writing its thread number.
        if (AsLong(value) != kCreateEntry) {
            if (!reg || !ProgramAddress(kThreadNumber, at)) return 0;
            TqlVariant task(AsLong(value));
            return SUCCEEDED(reg->SetAttribute(at, ATTR_cvxValue, task)) ? 1 : 0;
        }
        // No SelectOwn is needed here, because CreateTask ends with one on each of its paths.
        CreateTask();
        return 1;
    }
    default:
        return 0;
    }
}

// The online check comes before the question, so the user is not asked to confirm something that
// would be refused. The result is 1 just when AddProgram succeeds; a collection of another type
// gives 0.
int vmProgram::CreateProgram() {
    if (IsOnline()) {
        plat::MessageBox("You can not create a Program while online.", {}, MB_OK);
        return 0;
    }
    if (plat::MessageBox("Do you want to create a new Program?", {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    auto* programs = dynamic_cast<UApp3Programs*>(Collection());
    return programs && programs->AddProgram() ? 1 : 0;
}

int vmProgram::CreateTask() {
    IRegistry* reg = _GetRegistryInterface();
    // Stays at -1 until the task exists and the program has been assigned to it, so it also tells
    // the code below whether to rebuild the list.
    int created = -1;
    if (IsOnline()) {
        plat::MessageBox("You can not create a task while online.", {}, MB_OK);
    } else if (reg && plat::MessageBox("Do you want to create a new task?", {}, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        TqlVariant v;
        const RegistryIdType table[5] = {kTasks, kTableSize, 0, 0, 0};
        const long tasks = SUCCEEDED(reg->GetAttribute(table, ATTR_cvxValue, v)) ? AsLong(v) : 0;
        RegistryIdType first[5] = {};
        const RegistryIdType templ[5] = {kTasks, kTaskInstance, 0, 0, 0};
        TqlVariant max;
        // The limit is the ATTR_Max of the task address converted for instance 0. If either call
        // fails the limit is 0, and the test below then refuses the new task.
        const long limit = reg->ConvertInstance(templ, first, 0) == S_OK &&
                                   SUCCEEDED(reg->GetAttribute(first, ATTR_Max, max))
                               ? AsLong(max)
                               : 0;
        // Tasks are numbered from 0, so the count is also the number of the next task. With a
        // limit of 4, a count of 3 creates task 3 and a count of 4 is refused.
        if (tasks >= limit) {
            char text[80];
            std::snprintf(text, sizeof text, "Maximum tasks allowed is %ld", limit);
            plat::MessageBox(text, {}, MB_OK);
        } else {
            RegistryIdType collection[5] = {kTasks, 0, 0, 0, 0};
            RegistryIdType at[5] = {};
            TqlVariant task(tasks);
            // The conditions run from left to right: the program's thread number is not written
            // unless the task instance has been created and the program's address built.
            if (FAILED(reg->CreateSpecificInstance(collection, kTaskInstance, static_cast<short>(tasks))) ||
                !ProgramAddress(kThreadNumber, at) || FAILED(reg->SetAttribute(at, ATTR_cvxValue, task))) {
                plat::MessageBox("Failed to create a task.", {}, MB_OK);
            } else {
                created = static_cast<int>(tasks);
                m_nLastListedTask = created;
                CUApp* uapp = GetpUApp();
                if (KorBaseCalculationObject* calc = uapp ? uapp->GetpCalcOnline() : nullptr) {
                    calc->ReleaseRegistry();
                    calc->SetRegistry(reg);
                    calc->Invoke();
                }
            }
        }
    }
    if (created >= 0) {
        if (auto* data = QueryControl<IControlData>(GetControl(kTaskCombo), IID_IControlData)) {
            // The create entry moves behind the new task.
            data->SetStrings(nullptr, nullptr);
            // With created equal to 2, the list becomes "0", "1" and "2", followed by "3" as the
            // create entry.
            for (int i = 0; i <= created; ++i) data->AddString(Number(i), static_cast<WORD>(i));
            data->AddString(Number(created + 1), kCreateEntry);
            data->Release();
        }
    }
    // Runs after success, refusal and failure alike. It reads the task back from the registry, so
    // the combo box leaves the create entry and shows the program's actual task.
    SelectOwn(kTaskCombo);
    return created >= 0 ? 1 : 0;
}

void vmProgram::SelectOwn(UINT comboId) {
    auto* data = QueryControl<IControlData>(GetControl(comboId), IID_IControlData);
    if (!data) return;
    // The program number comes from the node and the task from the registry, so neither depends on
    // what the combo box showed before.
    const int own = comboId == kProgramCombo ? (m_pNode ? m_pNode->GetNodeInstance() : 0) : CurrentTask();
    data->SelectValue(own);
    data->Release();
}
