/*
 * Runs a page that sets how many instances a registry table has and shows them in two trees bound
 * to registry variables. Controls arrive one by one in _FirstChangeMapping, which fills the count
 * choice and binds the trees; DialogLoaded collects the dialogs, and the online state reaches the
 * controls only when all are loaded. A new count passes from SetAttribute to ChangeCount, which
 * takes the trees down, writes, and rebuilds them from what the registry then holds. Both trees,
 * their list interfaces and m_vars are shared by these steps, so the order of release and rebuild
 * matters.
 */
#include "projmodel/programs/userdata/vmInstanceCountPage.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "viewkit/IControlData.h"
#include "viewkit/CSoftView.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/tagTreeControl.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace userdata {

namespace {

constexpr DWORD kKeyHelp = 16;
constexpr DWORD kKeyBinding = 18;

// A non-null result carries a reference: the caller either releases it or keeps it, as BindTree
// does. A null control, a failed query and a success without a pointer all come back as null, so
// callers test one value.
template <typename I>
I* Query(IViewkit* control, const GUID& iid) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(iid, &found)) || !found) return nullptr;
    return static_cast<I*>(found);
}

// The conversion may throw, and then the assignment never happens: out keeps the value the caller
// gave it.
bool ToLong(const TqlVariant& v, long& out) {
    try {
        out = static_cast<long>(v);
        return true;
    } catch (...) {
        return false;
    }
}

std::string Number(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", n);
    return text;
}

// On failure out is left alone, so a caller can preset a default and ignore the result, as the
// bounds of the count choice do.
bool ReadLong(IRegistry* reg, const RegistryIdType* address, AttributeIdEnum attribute, long& out) {
    TqlVariant v;
    return reg && SUCCEEDED(reg->GetAttribute(address, attribute, v)) && ToLong(v, out);
}

// Follows r links, so r = 0 is the head itself; an r past the last row ends in null.
TqlNode<>* RowAt(TqlNode<>* head, size_t r) {
    while (head && r--) head = head->GetNext();
    return head;
}

}  // namespace

std::vector<unsigned short> ExistingInstances(IRegistry* reg, RegistryIdType object, RegistryIdType placeholder) {
    std::vector<unsigned short> found;
    // The scan is bounded by the table size of the object itself, not by the user table size that
    // the count choice edits.
    const RegistryIdType size[5] = {object, vmInstanceCountPage::kTableSize, 0, 0, 0};
    long n = 0;
    if (!ReadLong(reg, size, ATTR_cvxValue, n)) return found;
    // At most 256 numbers are tried: a table size of 300 still ends the scan after instance 255.
    for (long i = 0; i < n && i < 0x100; ++i) {
        const RegistryIdType templ[5] = {object, placeholder, 0, 0, 0};
        RegistryIdType out[5] = {};
        // The test is for S_OK and not SUCCEEDED, because S_FALSE passes SUCCEEDED and would add a
        // number that has no instance.
        if (reg->ConvertInstance(templ, out, static_cast<unsigned short>(i)) == S_OK)
            found.push_back(static_cast<unsigned short>(i));
    }
    return found;
}

void PrintTable(UAppNodeBase& node, PrintJob* job, RegistryIdType object, RegistryIdType placeholder,
                const std::vector<int>& tabStops, const std::vector<std::string>& headings,
                const std::vector<RegistryIdType>& items) {
    CUApp* uapp = node.GetUApp();
    // The print option decides only about this table; the base printing at the end runs either
    // way. tabStops needs at least as many entries as headings, since both are indexed together.
    if (job && uapp && (uapp->GetPrintOptions() & 0x01)) {
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(node.GetCaption(), nullptr, 0);
        job->PrintFooter();
        node.ColumnPositions() = tabStops;
        LOGFONT underlined = job->GetDefaultFont();
        underlined.lfUnderline = 1;
        for (size_t i = 0; i < headings.size(); ++i) {
            if (i + 1 < headings.size()) job->AddLine(headings[i].c_str(), tabStops[i], job->GetY(), &underlined);
            else job->AddLineAtCP(headings[i].c_str(), tabStops[i], &underlined);
        }
        // Every instance the table holds, under its own number.
        for (unsigned short i : ExistingInstances(uapp->GetIRegistry(), object, placeholder)) {
            // The first column points into this string, so it has to live until PrintGroup
            // returns.
            const std::string number = Number(i);
            std::vector<tagPrintColumn> row{{0, number.c_str(), {}, ATTR_cvxValue, 1}};
            for (size_t k = 0; k < items.size(); ++k)
                row.push_back({static_cast<short>(k + 1), nullptr, {object, placeholder, items[k], 0, 0}, ATTR_cvxValue,
                               k + 1 < items.size() ? 1 : 0});
            // PrintGroup gets a bare pointer without a length; this entry with -1 closes the
            // array.
            row.push_back({-1, nullptr, {0, 0, 0, 0, 0}, ATTR_cvxValue, 0});
            node.PrintGroup(job, row.data(), i);
        }
    }
    // The qualified name bypasses virtual dispatch. A plain node.Print would call the node's own
    // override, and would recurse without end if that override is what called PrintTable.
    node.UAppNodeBase::Print(job);
}

vmInstanceCountPage::vmInstanceCountPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                         PageLayout layout)
    : BaseViewManager(dialogId, node, view, resources), m_layout(std::move(layout)) {
    m_count = StoredCount();
    m_poller.SetRegistry(_GetRegistryInterface());
    m_poller.SetUApp(dynamic_cast<CUAppKor3*>(GetpUApp()));
    // The rows are taken from m_layout because the parameter was moved from and its vector is now
    // empty. m_layout lives as long as the poller, so the pointer stays valid.
    m_poller.SetpMyItems(m_layout.pollRows.data(), 0);
}

vmInstanceCountPage::~vmInstanceCountPage() {
    // Polling stops before the poller loses its registry. The page's own reference to m_vars goes
    // last; the tree cells took references of their own in BuildTree.
    m_poller.SetPollingEnable(FALSE);
    m_poller.ReleaseRegistry();
    DropTrees(true);
    if (m_vars) m_vars->Release();
}

// A missing registry or a failed read gives 0, which callers cannot tell from a stored count of 0.
long vmInstanceCountPage::StoredCount() const {
    const RegistryIdType address[5] = {m_layout.countObject, kUserTableSize, 0, 0, 0};
    long n = 0;
    return ReadLong(_GetRegistryInterface(), address, ATTR_cvxValue, n) ? n : 0;
}

int vmInstanceCountPage::IsOnline() const {
    CUApp* uapp = GetpUApp();
    return uapp && (uapp->GetDisplayOnlineViews() == 1 || uapp->GetOnlineStatus() == 1) ? 1 : 0;
}

bool vmInstanceCountPage::PageComplete() const {
    // One bit per dialog: three dialogs give (1 << 3) - 1 = 7, so m_loaded = 5 means dialog 1 is
    // still to come. A layout without dialogs counts as complete at once.
    const unsigned all = (1u << m_layout.dialogs.size()) - 1;
    return (m_loaded & all) == all;
}

// ---- controls ----

int vmInstanceCountPage::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == m_layout.countControl) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (id == kTab) {
        if (auto* tab = Query<ITab>(control, IID_ITab)) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            for (size_t k = 0; k < m_layout.tabs.size(); ++k)
                tab->LoadDialog(m_layout.tabs[k].first, m_layout.tabs[k].second, static_cast<UINT>(k));
            tab->EnableLogicalPage(0, TRUE);
            tab->ShowLogicalPage(0, TRUE);
            tab->Release();
        }
        return 1;
    }
    if (id == m_layout.choiceControl) {
        auto* data = Query<IControlData>(control, IID_IControlData);
        if (!data) return 0;
        const RegistryIdType address[5] = {m_layout.countObject, kUserTableSize, 0, 0, 0};
        // The layout's bounds stand unless the registry supplies its own, since a failed ReadLong
        // does not touch lo or hi.
        long lo = m_layout.lowest, hi = m_layout.highest;
        ReadLong(Registry(), address, ATTR_Min, lo);
        ReadLong(Registry(), address, ATTR_Max, hi);
        // Each entry carries its number as a WORD, so the loop stops after 65536 entries; from lo
        // = 0 the last one is 65535, before the cast would wrap round.
        for (long i = lo; i <= hi && i - lo < 0x10000; ++i) data->AddString(Number(static_cast<unsigned>(i)), static_cast<WORD>(i));
        data->Release();
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    if (id == m_layout.setup.control) return BindTree(control, m_layout.setup, m_setupList, m_setupRoot);
    if (id == m_layout.online.control) return BindTree(control, m_layout.online, m_onlineList, m_onlineRoot);
    return 0;
}

int vmInstanceCountPage::BindTree(IViewkit* control, const TreeLayout& tree, ITreeList*& list, TqlNode<>*& root) {
    SetPublisherToCUApp(control);
    auto* found = Query<ITreeList>(control, IID_ITreeList);
    if (!found) return 0;
    // The old interface is released only once the new one is in hand, so binding a control again
    // leaks nothing and a failed query leaves the earlier list in place.
    if (list) list->Release();
    list = found;
    CUApp* uapp = GetpUApp();
    if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
    if (m_layout.imageList && uapp) list->SetImageList(&uapp->GetStandardImageList());
    list->SetColumns(tree.headings, tree.widths);
    list->SetDragType(0);
    list->SetPersistence(tree.persistence);
    // root is a reference to the page's member, so the tree built here is visible in the test
    // below; a copy would still be null. A tree that already exists is kept.
    BuildTrees();
    list->SetOwner(Registry());
    if (root) list->LoadTree(*root);
    return 1;
}

int vmInstanceCountPage::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    for (size_t k = 0; k < m_layout.dialogs.size(); ++k)
        if (m_layout.dialogs[k] == dialogId) m_loaded |= 1u << k;
    // While dialogs are missing, ChangeOnlineStatus leaves the controls alone. This call catches
    // up with the current state when the last dialog arrives.
    if (PageComplete()) ChangeOnlineStatus(IsOnline());
    if (dialogId == m_uiDialog) m_bDialogLoaded = 1;
    return 1;
}

int vmInstanceCountPage::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) LayOut(area);
    // A tree inside a tab's dialog fills that dialog. One on the page's own dialog is left to
    // LayOut, which places it relative to the tab control.
    for (const TreeLayout* t : {&m_layout.setup, &m_layout.online})
        if (t->dialog == dialogId && dialogId != m_uiDialog)
            if (IViewkit* c = GetControl(t->control)) c->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
    return 1;
}

void vmInstanceCountPage::LayOut(const RECT& area) {
    // Keeps the control's top left corner and stretches it to 5 short of the right and bottom
    // edges: left 100 in an area ending at 800 gives a width of 695.
    auto fit = [&](IViewkit* c) {
        RECT r{};
        if (c && SUCCEEDED(c->GetWindowRect(&r))) c->SetSize(area.right - r.left - 5, area.bottom - r.top - 5);
    };
    IViewkit* tabControl = GetControl(kTab);
    IViewkit* list = m_layout.setup.dialog == m_uiDialog ? GetControl(m_layout.setup.control) : nullptr;
    RECT tabRect{}, listRect{};
    if (!tabControl || !list || FAILED(tabControl->GetWindowRect(&tabRect)) || FAILED(list->GetWindowRect(&listRect))) {
        fit(tabControl);
        fit(list);
        return;
    }
    // Measured once, before the list is moved. With the tab at 100 and the list at 350 the gap is
    // 250; after the list has taken the tab's place a new measurement would give 0 and the gap
    // would be lost. The floor of 0 keeps -1 free to mean not measured.
    if (m_listBelowTab < 0) m_listBelowTab = std::max(0L, static_cast<long>(listRect.top - tabRect.top));
    // A tab control that shows no page (the Online tab offline, without the
    // Assignments tab) is left out, and the list takes its place: the page
    // shows no empty frame above the list.
    int current = -1;
    if (auto* tab = Query<ITab>(tabControl, IID_ITab)) {
        tab->GetCurSel(&current);
        tab->Release();
    }
    const bool tabShown = current >= 0;
    tabControl->ShowWindow(tabShown ? TRUE : FALSE);
    fit(tabControl);
    const LONG top = tabRect.top + (tabShown ? m_listBelowTab : 0);
    // The rectangles are in screen coordinates while the position is relative to the page, hence
    // the subtraction of the area's corner: list left 60 in an area starting at 50 becomes 10.
    list->SetWindowPos(listRect.left - area.left, top - area.top, area.right - listRect.left - 5, area.bottom - top - 5);
}

int vmInstanceCountPage::ChangeOnlineStatus(UINT status) {
    const bool online = status == 1;
    // Polling follows the status even on an incomplete page; only the work on the controls below
    // has to wait. Any status other than 1 counts as offline.
    m_poller.SetPollingEnable(online ? TRUE : FALSE);
    m_polling = online;
    if (!PageComplete()) return 0;
    EnableControl(m_layout.choiceControl, online ? FALSE : TRUE);
    EnableControl(m_layout.countControl, online ? FALSE : TRUE);
    if (auto* tab = m_layout.onlineTab ? Query<ITab>(GetControl(kTab), IID_ITab) : nullptr) {
        tab->EnableLogicalPage(0, online ? TRUE : FALSE);
        tab->ShowLogicalPage(0, online ? TRUE : FALSE);
        tab->Release();
        // The tab control comes or goes with its pages: the page is laid out anew.
        if (QWidget* page = m_pSoftView ? m_pSoftView->GetWindow() : nullptr) {
            // LayOut compares against window rectangles on the screen, so the client area is
            // shifted by the page's global origin first.
            const QRect client = m_pSoftView->GetClientRect();
            const QPoint origin = page->mapToGlobal(QPoint(0, 0));
            LayOut(RECT{origin.x(), origin.y(), origin.x() + client.width(), origin.y() + client.height()});
        }
    }
    return 1;
}

int vmInstanceCountPage::_CleanUpNode() {
    m_poller.SetPollingEnable(FALSE);
    m_polling = false;
    // Clears what belongs to one showing of the page, so that the dialogs are counted and the tab
    // gap measured afresh next time. m_vars and the poller's registry are kept until the
    // destructor.
    m_loaded = 0;
    m_listBelowTab = -1;
    DropTrees(true);
    m_bDialogLoaded = 0;
    return 1;
}

int vmInstanceCountPage::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    if (id != m_layout.choiceControl) return 0;
    const RegistryIdType address[5] = {m_layout.countObject, kUserTableSize, 0, 0, 0};
    IRegistry* reg = Registry();
    if (!reg) return 0;
    TqlVariant v(0L);
    reg->GetAttribute(address, attribute, v);
    value = v;
    long n = 0;
    // Reading the choice also records the count the page now shows; ChangeCount later hands it on
    // as the old count.
    if (attribute == ATTR_cvxValue && ToLong(v, n)) m_count = n;
    return 1;
}

int vmInstanceCountPage::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    // Reports success but drops the value, so the stored count changes only through the choice.
    if (id == m_layout.countControl) return 1;
    if (id != m_layout.choiceControl) return 0;
    if (attribute != ATTR_cvxValue) {
        const RegistryIdType address[5] = {m_layout.countObject, kUserTableSize, 0, 0, 0};
        IRegistry* reg = Registry();
        return reg && SUCCEEDED(reg->SetAttribute(const_cast<RegistryIdType*>(address), attribute, value)) ? 1 : 0;
    }
    return ChangeCount(value);
}

// ---- the count ----

int vmInstanceCountPage::ChangeCount(TqlVariant& value) {
    IRegistry* reg = Registry();
    if (!reg) return 0;
    if (IsOnline()) {
        plat::MessageBox(m_layout.onlineMessage, {}, MB_OK);
        // Puts the refused choice back to the stored count; returning 1 marks the request as
        // handled.
        _UpdateControl(m_layout.choiceControl);
        return 1;
    }
    long wanted = 0;
    if (!ToLong(value, wanted)) return 0;
    // The stored count decides whether this is a reduction, not the count shown. If the page
    // showed 8, the project now holds 12 and the user picks 10, the question is asked, and
    // CountChanged gets 8 and 10.
    const long current = StoredCount();
    const long old = m_count;  // the count the page showed before this change
    if (wanted < current) {
        if (Now() > m_questionTime) {
            if (plat::MessageBox(m_layout.deleteQuestion, {}, MB_YESNO | MB_ICONWARNING) != IDYES) {
                _UpdateControl(m_layout.choiceControl);
                return 1;
            }
            // Further reductions go unasked for a while after the answer.
            m_questionTime = Now() + kQuietSeconds;
        }
    }
    // The lists let go of their rows before DropTrees deletes the nodes. Passing false keeps the
    // list interfaces, which LoadTrees needs to fill them again.
    if (m_setupList) m_setupList->RemoveAllData();
    if (m_onlineList) m_onlineList->RemoveAllData();
    DropTrees(false);
    const bool polled = m_polling;
    m_poller.SetPollingEnable(FALSE);
    m_poller.ReleaseRegistry();
    m_poller.SetRegistry(reg);
    m_poller.SetpMyItems(m_layout.pollRows.data(), 0);
    const RegistryIdType address[5] = {m_layout.countObject, kUserTableSize, 0, 0, 0};
    const bool written = SUCCEEDED(reg->SetAttribute(const_cast<RegistryIdType*>(address), ATTR_cvxValue, value));
    // Runs even when the write failed, because the trees are already gone and the lists would
    // otherwise stay empty.
    LoadTrees();
    if (polled) m_poller.SetPollingEnable(TRUE);
    // The choice shows the count the project now holds, whoever changed it.
    _UpdateControl(m_layout.choiceControl);
    if (!written) return 0;
    m_count = StoredCount();
    CountChanged(old, m_count);
    return 1;
}

// ---- trees ----

void vmInstanceCountPage::LoadTrees() {
    BuildTrees();
    if (m_setupList) {
        m_setupList->SetOwner(Registry());
        // A table without instances has a null root, and the list then simply stays empty.
        if (m_setupRoot) m_setupList->LoadTree(*m_setupRoot);
    }
    if (m_onlineList) {
        m_onlineList->SetOwner(Registry());
        if (m_onlineRoot) m_onlineList->LoadTree(*m_onlineRoot);
    }
}

void vmInstanceCountPage::DropTrees(bool releaseLists) {
    if (releaseLists) {
        for (ITreeList** list : {&m_setupList, &m_onlineList})
            if (*list) {
                (*list)->Release();
                *list = nullptr;
            }
    }
    for (TqlNode<>** root : {&m_setupRoot, &m_onlineRoot})
        if (*root) {
            (*root)->DeleteMeAndMySiblings();
            *root = nullptr;
        }
}

void vmInstanceCountPage::BuildTrees() {
    IRegistry* reg = Registry();
    if (!reg) return;
    // Fetched once and kept. A failure resets the pointer to null, so a later call tries again;
    // BuildTree uses m_vars unchecked and relies on this step.
    if (!m_vars && (FAILED(reg->GetZentarVariables(&m_vars)) || !m_vars)) {
        m_vars = nullptr;
        return;
    }
    if (!m_setupRoot) m_setupRoot = BuildTree(m_layout.setup);
    if (!m_onlineRoot) m_onlineRoot = BuildTree(m_layout.online);
}

TqlNode<>* vmInstanceCountPage::BuildTree(const TreeLayout& tree) {
    IRegistry* reg = Registry();
    TqlNode<>* head = nullptr;
    // Each row edits the instance it shows: the table may hold gaps.
    for (unsigned short n : ExistingInstances(reg, m_layout.object, m_layout.placeholder)) {
        auto* row = new TqlNode<>;
        row->Add(TqlRes<std::string>(Number(n)));
        // All cells exist before any is bound, so ElementAt below finds its cell, and a column
        // whose address or handle cannot be found stays as an empty cell instead of shifting the
        // others.
        for (size_t c = 0; c < tree.columns.size(); ++c) row->Add(TqlRes<std::string>(std::string()));
        const RegistryIdType self[5] = {m_layout.object, m_layout.placeholder, 0, 0, 0};
        RegistryIdType instance[5] = {};
        int handle = 0;
        TqlVariant help;
        if (reg->ConvertInstance(self, instance, n) == S_OK && SUCCEEDED(m_vars->GetVarHandle(instance, handle)) &&
            SUCCEEDED(m_vars->GetVarHandleAttribute(handle, ATTR_HelpId, help))) {
            long h = 0;
            if (ToLong(help, h)) row->ElementAt(0).SetAttribute(kKeyHelp, static_cast<DWORD>(h));
        }
        for (size_t c = 0; c < tree.columns.size(); ++c) {
            const Column& column = tree.columns[c];
            const RegistryIdType templ[5] = {m_layout.object, m_layout.placeholder, column.item, 0, 0};
            RegistryIdType address[5] = {};
            if (reg->ConvertInstance(templ, address, n) != S_OK || FAILED(m_vars->GetVarHandle(address, handle)))
                continue;
            auto record = std::make_unique<tagTreeControl>();
            // One reference per record, as each record stores the pointer itself; the page's
            // reference is separate and is released in the destructor.
            m_vars->AddRef();
            record->pVariables = m_vars;
            record->nHandle = handle;
            record->eAttribute = column.attribute;
            record->bReadOnly = tree.readOnly ? 1 : 0;
            record->bSubscribe = 1;
            record->bOwned = 1;
            // Cell 0 holds the instance number, so column c sits in cell c + 1: the third column,
            // c = 2, is cell 3.
            auto& cell = row->ElementAt(static_cast<int>(c + 1));
            // The cell stores the key that Register returns, not a pointer; RowAddress turns it
            // back into the record with Find.
            cell.SetAttribute(kKeyBinding, tagTreeControl::Register(std::move(record)));
            long h = 0;
            if (SUCCEEDED(m_vars->GetVarHandleAttribute(handle, ATTR_HelpId, help)) && ToLong(help, h))
                cell.SetAttribute(kKeyHelp, static_cast<DWORD>(h));
        }
        // Appending at the tail keeps the rows in ascending instance order and leaves head as the
        // root.
        if (head) head->FindTail()->InsertAfter(row);
        else head = row;
    }
    return head;
}

std::vector<unsigned short> vmInstanceCountPage::RowInstances(bool onlineTree) const {
    std::vector<unsigned short> out;
    // Reads the number back from the text BuildTree put in cell 0. With instances 0, 1 and 3 the
    // third row yields 3, so a row's position must not be taken for its instance.
    for (TqlNode<>* r = onlineTree ? m_onlineRoot : m_setupRoot; r; r = r->GetNext())
        out.push_back(static_cast<unsigned short>(std::stoi(r->GetAt(0).GetValue())));
    return out;
}

std::string vmInstanceCountPage::RowText(bool onlineTree, size_t r, size_t c) const {
    TqlNode<>* row = RowAt(onlineTree ? m_onlineRoot : m_setupRoot, r);
    // A row or column out of range gives an empty string, the same as a cell without text.
    if (!row || c >= static_cast<size_t>(row->GetSize())) return {};
    return row->GetAt(static_cast<int>(c)).GetValue();
}

bool vmInstanceCountPage::RowAddress(bool onlineTree, size_t r, size_t c, RegistryIdType out[5], int& readOnly) const {
    TqlNode<>* row = RowAt(onlineTree ? m_onlineRoot : m_setupRoot, r);
    if (!row || c >= static_cast<size_t>(row->GetSize())) return false;
    const tagTreeControl* record = tagTreeControl::Find(static_cast<DWORD>(row->GetAt(static_cast<int>(c)).GetAttribute(kKeyBinding)));
    if (!record || !record->pVariables) return false;
    // Set before the address is looked up, so readOnly can be filled in although the call returns
    // false; out is meaningful only on true.
    readOnly = record->bReadOnly;
    return SUCCEEDED(record->pVariables->GetVarHandleRegAddr(record->nHandle, out, 5));
}

}  // namespace userdata
