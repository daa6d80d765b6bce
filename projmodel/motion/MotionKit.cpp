/*
 * Gives the numbered motion objects their common behaviour: it turns a parameter into an
 * instance's registry address, writes commands to the device, builds and names the instance nodes,
 * and runs the page of one instance. What differs between objects comes in through InstanceKind
 * and Layout; the nodes hold their kind by reference, so it must outlive them. On the page,
 * binding the tab control loads the sub-dialogs, the loaded ones mark bits in a mask, and online
 * handling waits until that mask is complete. A name typed on the page goes to the registry first
 * and from there to the node and the wiring trees.
 */
#include "projmodel/motion/MotionKit.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/motion/MotionIds.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/WireNode.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace motion {

namespace {

// The format must take exactly one int. Text beyond 255 characters is cut off by snprintf.
std::string Printf(const char* format, int n) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// The wait cursor while a page builds its tabs.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so the one set here must be matched by one restore.
    // That is why the class cannot be copied: a copy's destructor would pop a cursor it never
    // pushed.
    WaitCursor() {
        if (QApplication::instance()) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (QApplication::instance()) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// SUCCEEDED also accepts S_FALSE, so true means that the number converts, not that the registry
// holds the instance. Parameter 0 asks for the address of the instance itself. A null registry
// answers false, and callers rely on this to use the registry unchecked after a true.
bool InstanceAddress(IRegistry* reg, RegistryIdType object, RegistryIdType placeholder, RegistryIdType parameter,
                     unsigned short instance, RegistryIdType out[5]) {
    const RegistryIdType templ[5] = {object, placeholder, parameter, 0, 0};
    return reg && SUCCEEDED(reg->ConvertInstance(templ, out, instance));
}

namespace {
// CommandNotDone recognises a refusal by comparing the error with this text, so WriteCommand must
// hand it on unchanged.
constexpr const char* kRefused = "The device did not take the command.";
}  // namespace

// On success `error` is left untouched and no trace is written; both belong to the failure path at
// the end.
bool WriteCommand(IRegistry* reg, const RegistryIdType* address, long value, std::string* error) {
    std::string why;
    if (!reg || !address) {
        why = "There is no connection to the device.";
    } else {
        try {
            TqlVariant v(value);
            const HRESULT r = reg->WriteDirect(address, v, 1);
            if (SUCCEEDED(r)) return true;
            // The device is asked for its state after the failed write: still online means it
            // refused, otherwise the command never reached it. The question stays inside the try,
            // so a link lost at this point is reported as well.
            why = reg->IsOnline() == S_OK ? kRefused : "The device is not online.";
        } catch (const std::exception& e) {
            why = std::string("The connection to the device was lost: ") + e.what();
        } catch (...) {
            why = "The connection to the device was lost.";
        }
    }
    tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(512), "[motion::WriteCommand] %04X.%04X.%04X = %ld: %s",
                                   address ? unsigned(address[0]) : 0u, address ? unsigned(address[1]) : 0u,
                                   address ? unsigned(address[2]) : 0u, value, why.c_str());
    if (error) *error = why;
    return false;
}

// With `what` "Jog" and the refusal text, the result is "Jog was refused by the device." and, on
// the next line, "The device did not take the command." Any other reason gives "was not sent".
std::string CommandNotDone(const std::string& what, const std::string& error) {
    return what + (error == kRefused ? " was refused by the device.\n" : " was not sent.\n") + error;
}

// ---- instance node ----

MotionInstance::MotionInstance(CUApp* uapp, CSoftView* view, HINSTANCE resources, const InstanceKind& kind)
    : UAppCommonInstance(uapp, view, resources), m_kind(kind) {
    // The caption set below carries the number the node has during construction. FixedCollection
    // assigns the real number afterwards with SetInstance, so the caption is a placeholder until a
    // name is loaded.
    SetNodeID(kind.instanceType);
    EnsureColumns();
    UAppCommonInstance::SetName(Printf("%d ()", GetNodeInstance()));
    SetColumnAttribute(kAttrImage, kind.instanceImage);
    SetColumnAttribute(kAttrHelpId, setup::NodeHelpId(kind.instanceDialog));
    m_bInitialized = 1;
}

// Calls the base class directly, because the override of SetName calls this method for blank
// names. With the format "Index #%d" and number 3 the caption becomes "Index #3".
int MotionInstance::SetDefaultName(int number) {
    UAppCommonInstance::SetName(Printf(m_kind.defaultName, number));
    return 1;
}

// Blank means empty or made of spaces alone; any other character, even a tab, counts as a name and
// goes straight to the base class. A blank name sets the default caption first, and that caption
// is then copied to the registry.
int MotionInstance::SetName(const std::string& name) {
    if (name.find_first_not_of(' ') != std::string::npos) return UAppCommonInstance::SetName(name);
    SetDefaultName(GetInstance());
    // An instance that the project holds without a name (the jogs and homes
    // of a new project, a new index) takes the default name there too, so
    // that its page, its key data, the print and a download carry the name
    // the tree shows. That is no change the user made to the project. Online
    // the name is the drive's and stays as it is.
    if (m_pUApp && m_pUApp->GetOnlineStatus() == 0) {
        IRegistry* reg = _GetRegistryInterface();
        RegistryIdType at[5] = {};
        if (InstanceAddress(reg, m_kind.object, m_kind.placeholder, ids::kName,
                            static_cast<unsigned short>(GetInstance()), at)) {
            // The modified state is read before the write and put back after it, so a clean
            // project stays clean. Anything but S_FALSE counts as modified, and then the flag is
            // left alone, so changes the user made earlier are not hidden.
            const bool modified = reg->IsTargetModified() != S_FALSE;
            TqlVariant text(GetCaption().c_str());
            reg->SetAttribute(at, ATTR_cvxValue, text);
            if (!modified) reg->SetTargetModified(0);
        }
    }
    return 1;
}

std::string MotionInstance::GetKeyDataText() {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType at[5] = {};
    const RegistryIdType templ[5] = {m_kind.object, m_kind.placeholder, m_kind.keyParameter, 0, 0};
    // A missing registry is turned into E_FAIL so that it takes the same path as a failed
    // conversion; the box then shows the result 80004005.
    const HRESULT r = reg ? reg->ConvertInstance(templ, at, static_cast<unsigned short>(GetInstance())) : E_FAIL;
    if (FAILED(r)) {
        char text[96];
        std::snprintf(text, sizeof text, "Internal Error: Registry Interface call failed, result = %X\n",
                      static_cast<unsigned>(r));
        plat::MessageBox(text, {}, MB_OK);
        return {};
    }
    // A key parameter without key data (the description data give it none
    // on some devices) shows none.
    TqlVariant v;
    return SUCCEEDED(reg->GetAttribute(at, ATTR_cvxKeyData, v)) ? v.GetText() : std::string();
}

// False comes back before anything is added to the job, so a caller can stop there without leaving
// a stray header.
bool MotionInstance::PrintHead(PrintJob* job) {
    if (!job || !m_pUApp || !(m_pUApp->GetPrintOptions() & UApp3CommonInstances::kPrintMotionObjects)) return false;
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->AddSectionHeader(GetCaption(), nullptr, 0);
    job->PrintFooter();
    return true;
}

void MotionInstance::PrintRows(PrintJob* job, short numberColumn, short valueColumn, std::initializer_list<Row> rows,
                               std::initializer_list<std::pair<size_t, const char*>> headings) {
    // The table below stores a pointer into this string, not a copy. It must stay unchanged until
    // PrintGroup has returned.
    m_numberText = std::to_string(GetInstance());
    std::vector<tagPrintColumn> table{{1, "Number", {}, ATTR_cvxValue, 1},
                                      {numberColumn, m_numberText.c_str(), {}, ATTR_cvxValue, 0}};
    size_t i = 0;
    for (const Row& row : rows) {
        // The first member of a heading is the zero-based index of the row it precedes: {2,
        // "Limits"} lands before the third row. An index equal to or above the number of rows
        // never matches, so that heading is not printed.
        for (const auto& [before, text] : headings)
            if (before == i) table.push_back({1, text, {}, ATTR_cvxValue, 0});
        // Title and value share one address and differ in the attribute read from it. The value is
        // a copy of the title entry with its own column, so the address is written once.
        const tagPrintColumn title{row.titleColumn, nullptr, {m_kind.object, m_kind.placeholder, row.parameter, 0, 0},
                                   ATTR_Title, 1};
        tagPrintColumn value = title;
        value.index = valueColumn;
        value.attribute = ATTR_cvxValue;
        value.stayOnLine = 0;
        table.push_back(title);
        table.push_back(value);
        ++i;
    }
    // PrintGroup receives no length; the entry with index -1 marks the end of the table and must
    // stay last.
    table.push_back({-1, nullptr, {}, ATTR_cvxValue, 0});
    PrintGroup(job, table.data(), static_cast<unsigned short>(GetInstance()));
}

// ---- collection ----

MotionCollection::MotionCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources, const InstanceKind& kind)
    : UApp3CommonInstances(uapp, view, resources), m_kind(kind) {
    SetNodeID(kind.collectionType);
}

// The flag is set before the work, so a repeated call, or one made while the caption is being
// added, returns at once and does not empty the collection again.
int MotionCollection::_Initialize() {
    if (m_bInitialized) return 1;
    m_bInitialized = 1;
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(m_kind.collectionCaption)));
    SetColumnAttribute(kAttrImage, m_kind.collectionImage);
    SetColumnAttribute(kAttrHelpId, setup::NodeHelpId(vmCommonInstances::kDialog));
    return 1;
}

void MotionCollection::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType count[5] = {m_kind.object, kCountParameter, 0, 0, 0};
    const RegistryIdType exponent[5] = {m_kind.object, kCountExponentParameter, 0, 0, 0};
    TqlVariant v;
    // The values read here are not used; it is enough that one of the two count parameters can be
    // read. The base class then builds the nodes, and it also takes over when there is no
    // registry.
    if (!reg || SUCCEEDED(reg->GetAttribute(count, ATTR_cvxValue, v)) ||
        SUCCEEDED(reg->GetAttribute(exponent, ATTR_cvxValue, v))) {
        UApp3CommonInstances::CreateUappFromRegistry(ok, messages, continueOnFailure);
        return;
    }
    // The current instance is dropped before the nodes are deleted, so it cannot point to one of
    // them.
    SetCurrentInstance(nullptr);
    // The old children leave the lists that show them before they go.
    std::vector<TqlNode<>*> old;
    while (TqlNode<>* child = GetChild()) old.push_back(child->Detach());
    if (!old.empty()) {
        if (m_pUApp) m_pUApp->RefreshChoiceTreeView();
        if (m_pView) m_pView->RefreshView();
        for (TqlNode<>* child : old) delete child;
    }
    const RegistryIdType templ[5] = {m_kind.object, m_kind.placeholder, 0, 0, 0};
    // Tries 0 to 254. 0xFF is left out because it is the mark that stands for the number in a
    // placeholder. Gaps are skipped, so instances 0, 1 and 4 give three nodes.
    for (int n = 0; n < 0xFF; ++n) {
        RegistryIdType address[5] = {};
        // S_FALSE: the number converts, but the registry holds no such instance.
        if (reg->ConvertInstance(templ, address, static_cast<unsigned short>(n)) != S_OK) continue;
        if (UAppCommonInstance* node = CreateInstanceNode(n)) node->InstanceLoadFromRegistry(ok, messages, continueOnFailure);
    }
    SetCurrentInstance(nullptr);
    // Goes past UApp3CommonInstances to the node base on purpose: its version builds instances by
    // the count, and the nodes already exist here.
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
    if (m_pView) m_pView->RefreshView();
}

// Compares instance numbers rather than positions, since the numbers can have gaps.
UAppCommonInstance* MotionCollection::FindInstance(int number) {
    for (UAppCommonInstance* i : Instances())
        if (i->GetInstance() == number) return i;
    return nullptr;
}

vmMotionInstances::vmMotionInstances(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                     const InstanceKind& kind)
    : vmCommonInstances(dialog, node, view, resources, kind.listPersistence),
      m_fixedInstance(kind.collectionPageInstance) {}

// The instance passed in is ignored; the page uses the number taken from its kind.
int vmMotionInstances::DisplayDialog(UINT) { return vmCommonInstances::DisplayDialog(m_fixedInstance); }

// ---- instance page ----

MotionInstancePage::MotionInstancePage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                       Layout layout)
    : SetupPage(dialog, node, view, resources),
      m_layout(std::move(layout)),
      m_mask(m_layout.completeMask),
      m_assignments(*this, 0, m_layout.persistence, "Assigned to", m_layout.sourceOnly) {
    // The initialisers above read m_layout, not the moved-from argument. This depends on m_layout
    // being declared before m_mask and m_assignments in the class, so keep that order.
    m_assignments.SetBits(m_layout.destinationBit, m_layout.sourceBit, m_layout.assignmentsBit);
    m_assignments.SetBranchFinder([this](WireNode* head, bool) { return InstanceBranch(head); });
}

MotionInstancePage::~MotionInstancePage() = default;

// Returns 0 without a node, although 0 is also a valid instance number; a caller that must tell
// the two apart has to check m_pNode.
unsigned short MotionInstancePage::NodeInstance() const { return m_pNode ? m_pNode->GetNodeInstance() : 0; }

// Registry and instance are handed over while the command is not yet acquired. Once it is, later
// calls just switch the polling and do not pass on a changed instance number.
void MotionInstancePage::PollInstanceCommand(CalcOnlineIndex& command, bool on) {
    if (on && !command.IsAcquired()) {
        command.SetRegistry(_GetRegistryInterface());
        command.SetInstance(NodeInstance());
    }
    command.SetPollingEnable(on ? TRUE : FALSE);
}

bool MotionInstancePage::Address(RegistryIdType parameter, RegistryIdType out[5]) const {
    return InstanceAddress(_GetRegistryInterface(), m_layout.kind->object, m_layout.kind->placeholder, parameter,
                           NodeInstance(), out);
}

// Null when the page has no node or the node's parent is not a motion collection, so callers check
// the result.
MotionCollection* MotionInstancePage::Collection() const {
    return m_pNode ? dynamic_cast<MotionCollection*>(m_pNode->GetParent()) : nullptr;
}

WireNode* MotionInstancePage::InstanceBranch(WireNode* head) const {
    RegistryIdType at[5] = {};
    return head && Address(0, at) ? head->FindByAddress(at, 1) : nullptr;
}

ITab* MotionInstancePage::Tab() { return QueryControl<ITab>(GetControl(kTab), IID_ITab); }

// If the second of three tabs was not loaded, m_loadedTabs holds {0, -1, 1, 2}: the third tab is
// page 1 and the Assignments tab, at index 3, is page 2. Before binding and after clean-up the
// vector is empty and the answer is -1.
int MotionInstancePage::LogicalPage(size_t layoutTab) const {
    return layoutTab < m_loadedTabs.size() ? m_loadedTabs[layoutTab] : -1;
}

void MotionInstancePage::ShowTab(size_t layoutTab, bool show) {
    const int page = LogicalPage(layoutTab);
    // The tab control is not fetched for a tab that is not loaded, so the early return has no
    // reference to release.
    ITab* tab = page >= 0 ? Tab() : nullptr;
    if (!tab) return;
    tab->ShowLogicalPage(static_cast<WORD>(page), show ? TRUE : FALSE);
    tab->Release();
}

void MotionInstancePage::EnableTab(size_t layoutTab, bool enable) {
    const int page = LogicalPage(layoutTab);
    ITab* tab = page >= 0 ? Tab() : nullptr;
    if (!tab) return;
    tab->EnableLogicalPage(static_cast<WORD>(page), enable ? TRUE : FALSE);
    tab->Release();
}

// Nonzero claims the control for this page. An id that is not one of the shared controls is
// offered to the Assignments tab, whose negative answer becomes 0, meaning unclaimed.
int MotionInstancePage::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == m_layout.nameControl) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (id == kTab) return BindTab(control);
    if (id == m_layout.selectorControl) return BindSelector(control);
    const int claimed = m_assignments.Claim(id);
    return claimed < 0 ? 0 : claimed;
}

int MotionInstancePage::BindTab(IViewkit* control) {
    WaitCursor wait;
    ITab* tab = QueryControl<ITab>(control, IID_ITab);
    if (!tab) return 1;
    // Hidden while the pages are loaded and shown again once the tab interface is released.
    control->ShowWindow(FALSE);
    if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
    const bool option = setup::IsOptionFamily(RegistryType());
    // One entry more than the layout has tabs: the last belongs to the Assignments tab.
    m_loadedTabs.assign(m_layout.tabs.size() + 1, -1);
    int loaded = 0;
    for (size_t i = 0; i < m_layout.tabs.size(); ++i) {
        const PageTab& t = m_layout.tabs[i];
        const UINT dialog = option && t.optionDialog ? t.optionDialog : t.dialog;
        // A tab whose template the module lacks is not shown and counts as loaded.
        if (setup::HasDialog(*this, dialog) && SUCCEEDED(tab->LoadDialog(dialog, t.caption, NodeInstance())))
            m_loadedTabs[i] = loaded++;
        else
            m_mask.Mark(t.bit);
    }
    if (ShowsAssignments()) {
        if (setup::HasDialog(*this, m_assignments.TabDialog()) &&
            SUCCEEDED(tab->LoadDialog(m_assignments.TabDialog(), "Assignments", NodeInstance())))
            m_loadedTabs.back() = loaded++;
        else
            m_mask.Mark(m_assignments.AllBits());
    }
    tab->Release();
    control->ShowWindow(TRUE);
    // When the last open bit was marked in this method, no DialogLoaded need follow, so the online
    // state is applied here. With an incomplete mask the call does nothing.
    ChangeOnlineStatus(Online());
    _UpdateControls();
    return 1;
}

int MotionInstancePage::BindSelector(IViewkit* control) {
    auto* data = QueryControl<IControlData>(control, IID_IControlData);
    if (!data) return 1;
    int highest = -1;
    m_selectorFallback = -1;
    if (MotionCollection* collection = Collection())
        for (UAppCommonInstance* i : collection->Instances()) {
            data->AddString(std::to_string(i->GetInstance()), static_cast<WORD>(i->GetInstance()));
            highest = std::max(highest, i->GetInstance());
            m_selectorFallback = i->GetInstance();
        }
    // The entry shows the next number but carries kCreateEntry as its value, which WriteShared
    // recognises. Instances 0, 1 and 4 give the text "5"; an empty collection gives "0", because
    // `highest` starts at -1.
    if (m_layout.selectorCreates) data->AddString(std::to_string(highest + 1), kCreateEntry);
    data->Release();
    SetPublisherToCUApp(control, ATTR_cvxValue);
    return 1;
}

void MotionInstancePage::ResetSelector() {
    // The list shows the page's own instance again.
    _UpdateControl(m_layout.selectorControl);
}

// Gives 0 when the instance address does not convert.
long MotionInstancePage::InstanceHelpId() {
    RegistryIdType at[5] = {};
    TqlVariant v(0L);
    if (Address(0, at)) _GetRegistryInterface()->GetAttribute(at, ATTR_HelpId, v);
    return setup::ToLong(v);
}

void MotionInstancePage::ServeCommandButton(RegistryIdType parameter, const char* tooltip, AttributeIdEnum attribute,
                                            TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = TqlVariant(7L); break;
    case ATTR_HelpString: value = TqlVariant(tooltip); break;
    case ATTR_HelpId: {
        RegistryIdType at[5] = {};
        value = TqlVariant(0L);
        if (Address(parameter, at)) _GetRegistryInterface()->GetAttribute(at, ATTR_HelpId, value);
        break;
    }
    // Includes the value itself: the button reads as 0 and no state is fetched from the device.
    default: value = TqlVariant(0L); break;
    }
}

// 1 means answered, -1 means that the control is not shared and the derived page must answer it.
int MotionInstancePage::ServeShared(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == m_layout.nameControl) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (id == m_layout.selectorControl) {
        switch (attribute) {
        case ATTR_HelpString: value = TqlVariant(m_layout.selectorTooltip); break;
        // The list's value is the instance number of the page's node.
        case ATTR_cvxValue: value = TqlVariant(static_cast<long>(NodeInstance())); break;
        case ATTR_HelpId: value = TqlVariant(InstanceHelpId()); break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    return -1;
}

int MotionInstancePage::WriteShared(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id == m_layout.nameControl) {
        const int written = _SetAttribute(id, attribute, value);
        if (written && attribute == ATTR_cvxValue) {
            // The name is read back instead of taken from `value`, so node and trees show what the
            // registry stored.
            std::string name = _GetAttribute(id, ATTR_cvxValue).GetText();
            name = plat::TrimRight(name);  // the registry pads names
            RenameInstance(name);
        }
        return 1;
    }
    if (id != m_layout.selectorControl) return -1;
    // A value that is not a number becomes -1. No node is found for it, and the selector returns
    // to the shown instance.
    const long chosen = setup::ToLong(value, -1);
    CUApp* uapp = GetpUApp();
    if (chosen == kCreateEntry && m_layout.selectorCreates) {
        CreateFromSelector();
        return 1;
    }
    MotionCollection* collection = Collection();
    UAppCommonInstance* node = collection ? collection->FindInstance(static_cast<int>(chosen)) : nullptr;
    // This page does not switch its own node; the application is asked to open the page of the
    // chosen one.
    if (node && uapp) uapp->RequestNodePage(node);
    else ResetSelector();
    return 1;
}

bool MotionInstancePage::Initiate(RegistryIdType parameter, const char* what) {
    RegistryIdType at[5] = {};
    // This text is kept when the address cannot be formed. Otherwise WriteCommand replaces it with
    // its own reason.
    std::string error = "The instance has no such command.";
    if (Address(parameter, at) && WriteCommand(_GetRegistryInterface(), at, 1, &error)) return true;
    plat::MessageBox(std::string(what) + " failed.\n\n" + error, what, MB_OK | MB_ICONWARNING);
    return false;
}

void MotionInstancePage::RenameInstance(const std::string& name) {
    if (!m_pNode) return;
    // A MotionInstance gets the name through SetName, so a blank one turns into the default name;
    // other nodes just take the caption.
    if (auto* instance = dynamic_cast<MotionInstance*>(m_pNode)) instance->SetName(name);
    else m_pNode->SetCaption(name);
    RefreshControl(m_layout.nameControl);
    if (CUApp* uapp = GetpUApp()) uapp->UpdateNode(m_pNode);
    for (int tree : {2, 1})
        if (WireNode* branch = InstanceBranch(io::WireTree(GetpUApp(), tree)); branch && branch->GetSize() > 0)
            branch->SetText(0, name);
    // Comes after the branches have received the new text, so the refreshed tab can show it.
    m_assignments.Refresh();
}

// Runs for the main dialog and for the sub-dialogs, in whatever order they arrive. Once the mask
// is complete, a further call applies the online state again.
int MotionInstancePage::DialogLoaded(UINT dialogId) {
    if (!ShowsAssignments()) m_mask.Mark(m_assignments.AllBits());
    for (const PageTab& t : m_layout.tabs)
        if (dialogId == t.dialog || (t.optionDialog && dialogId == t.optionDialog)) m_mask.Mark(t.bit);
    m_mask.Mark(m_assignments.LoadedBits(dialogId));
    if (m_mask.Complete()) ChangeOnlineStatus(Online());
    if (dialogId == m_uiDialog) {
        m_assignments.Connect();
        // Must be set before Arrange, which does nothing while the flag is 0.
        m_bDialogLoaded = 1;
        _UpdateControls();
        Arrange();
    }
    return 1;
}

// Returns 0 and drops the change while sub-dialogs are outstanding; DialogLoaded calls again with
// the current state when the mask is complete. For the tabs, any value other than 1 counts as
// offline, while ApplyOnline receives the value as it came.
int MotionInstancePage::ChangeOnlineStatus(UINT online) {
    if (!m_mask.Complete()) return 0;
    m_assignments.SetOnline(online == 1 ? 1 : 0);
    // The Online tab is the layout's first.
    ShowTab(0, online == 1);
    EnableTab(0, online == 1);
    ApplyOnline(online);
    return 1;
}

void MotionInstancePage::RefreshView() { m_assignments.Refresh(); }

int MotionInstancePage::SetSize(UINT dialogId, RECT& area) {
    // An empty area or a main dialog not yet loaded is ignored, and the area is not remembered.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        // The settings in columns at the top, the tabs below them.
        m_rectView = area;
        Arrange();
        return 1;
    }
    m_assignments.Size(dialogId, area);
    return 1;
}

// Uses the last remembered area, so it can be called again after controls were hidden or shown. An
// empty or inverted area is skipped.
void MotionInstancePage::Arrange() {
    if (m_bDialogLoaded && m_rectView.right > m_rectView.left && m_rectView.bottom > m_rectView.top)
        ArrangeMainDialog(*this, kTab, m_rectView, 2);
}

// Returns the page to its state before binding: the cleared mask holds back online changes, and
// the empty tab list makes ShowTab and EnableTab do nothing until the tabs are bound again.
int MotionInstancePage::_CleanUpNode() {
    m_mask.Clear();
    m_loadedTabs.clear();
    m_assignments.CleanUp();
    m_bDialogLoaded = 0;
    return 1;
}

}  // namespace motion
