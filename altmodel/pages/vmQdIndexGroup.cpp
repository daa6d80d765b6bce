/*
 * Fills a tree list with one row per index, whose cells are bound to registry variables; the
 * page's own attribute methods take no part in this. _FirstChangeMapping prepares the list, has
 * _BuildRows create the rows and then loads them. The page owns the chain of rows and holds
 * references to the list and to the variables. _CleanUpNode empties the list before it deletes the
 * rows the list was loaded with.
 */
#include "altmodel/pages/vmQdIndexGroup.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"

#include <string>
#include <vector>

namespace {

constexpr RegistryIdType kIndex = 20487;
constexpr RegistryIdType kIndexPlaceholder = 0x80FF;

// The columns after the index number: the item, whether its units follow
// the number, and its editor.
struct IndexColumn {
    RegistryIdType item;
    int showUnits;
    int editor;
};
// The order has to match the headings after "#": _BuildRows puts entry c into cell c + 1, so Type
// is cell 1 and ChainIntoIndex is cell 8.
constexpr IndexColumn kColumns[] = {
    {8194, 0, qd::kDropDownList},  // Type
    {8198, 1, qd::kEditBox},       // Dist
    {8197, 1, qd::kEditBox},       // Vel
    {8195, 1, qd::kEditBox},       // Accel
    {8196, 1, qd::kEditBox},       // Decel
    {9056, 1, qd::kEditBox},       // DwellTime
    {9126, 0, qd::kEditBox},       // RepeatCount
    {9030, 0, qd::kEditBox},       // ChainIntoIndex
};

}  // namespace

vmQdIndexGroup::vmQdIndexGroup(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialog, node, view, resources) {}

vmQdIndexGroup::~vmQdIndexGroup() {
    // The cells are bound through m_pVariables, so the rows go before that reference is released.
    _DeleteRows();
    if (m_pTreeList) m_pTreeList->Release();
    if (m_pVariables) m_pVariables->Release();
}

void vmQdIndexGroup::_DeleteRows() {
    if (m_pRows) m_pRows->DeleteMeAndMySiblings();
    // The null pointer also lets _BuildRows create the rows afresh, since it returns early while
    // rows exist.
    m_pRows = nullptr;
}

int vmQdIndexGroup::DisplayDialog(UINT instance) {
    if (GetUappNode() && qd::IsIndexerType(qd::RegistryType(*GetUappNode()))) m_uiDialog = kDialog;
    return BaseViewManager::DisplayDialog(instance);
}

int vmQdIndexGroup::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (controlId != kTree || !control) return 0;
    SetPublisherToCUApp(control);
    ITreeList* list = qd::TreeListOf(control);
    if (!list) return 0;
    // The page keeps one list reference at a time, so one from an earlier mapping is released
    // before it is replaced.
    if (m_pTreeList) m_pTreeList->Release();
    m_pTreeList = list;
    const std::vector<std::string> headings = {"#",          "Type",         "Distance",   "Velocity",  "Acceleration",
                                               "Deceleration", "Dwell Time", "Repeat Cnt", "Chain Into"};
    const std::vector<float> widths = {6.0f, 3.0f, 1.75f, 1.75f, 1.3f, 1.3f, 1.0f, 1.25f, 1.15f};
    CUApp* uapp = GetpUApp();
    if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
    if (uapp) list->SetImageList(&uapp->GetStandardImageList());
    list->SetColumns(headings, widths);
    list->SetPersistence("IndexGroup_KeyData");
    _BuildRows();
    list->SetOwner(_GetRegistryInterface());
    // Rows that already exist are loaded again as they are. Without a registry or its variables
    // there are none, and the list shows just its headings.
    if (m_pRows) list->LoadTree(*m_pRows);
    return 1;
}

// Always the sixteen rows 0 to 15: a row of an index the registry does not
// hold keeps its number and empty cells.
void vmQdIndexGroup::_BuildRows() {
    if (m_pRows) return;
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return;
    // The variables are fetched once and kept for later rebuilds; the destructor releases them.
    if (!m_pVariables && (FAILED(reg->GetZentarVariables(&m_pVariables)) || !m_pVariables)) {
        m_pVariables = nullptr;
        return;
    }
    for (unsigned short n = 0; n < kRows; ++n) {
        auto* row = new qd::TreeRow;
        row->Add(TqlRes<std::string>(std::to_string(n)));
        // Each row gets its full nine cells before any is bound, so a cell that is skipped below
        // stays empty without shifting its neighbours.
        for (size_t c = 0; c < std::size(kColumns); ++c) row->Add(TqlRes<std::string>(std::string()));
        RegistryIdType instance[5] = {};
        // Item 0 addresses the index itself. This tests whether the registry has it and supplies
        // the help for the number cell.
        if (qd::ConvertedAddress(reg, {kIndex, kIndexPlaceholder, 0}, n, instance)) {
            int handle = 0;
            if (SUCCEEDED(m_pVariables->GetVarHandle(instance, handle))) qd::SetCellHelp(*row, 0, m_pVariables, handle);
            for (size_t c = 0; c < std::size(kColumns); ++c) {
                RegistryIdType address[5] = {};
                // An item that cannot be addressed costs just its own cell, and the remaining
                // columns are still bound.
                if (!qd::ConvertedAddress(reg, {kIndex, kIndexPlaceholder, kColumns[c].item}, n, address)) continue;
                qd::BindCell(*row, static_cast<int>(c + 1), m_pVariables, address,
                             {ATTR_cvxValue, 0, kColumns[c].showUnits, kColumns[c].editor});
            }
        }
        qd::AppendRow(m_pRows, row);
    }
}

// Changes nothing in the tree; it just reports whether the dialog is loaded and control 44001 is
// present.
int vmQdIndexGroup::ChangeOnlineStatus(UINT) { return m_bDialogLoaded && GetControl(44001) ? 1 : 0; }

int vmQdIndexGroup::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    if (dialogId != m_uiDialog) return 1;
    IViewkit* tree = GetControl(kTree);
    if (!tree) return 0;
    RECT r{};
    if (FAILED(tree->GetWindowRect(&r))) return 1;
    // Stretches the tree to 5 short of the right and bottom edges: a right edge of 500 and a left
    // of 20 give a width of 475.
    tree->SetSize(static_cast<int>(rect.right - 5 - r.left), static_cast<int>(rect.bottom - 5 - r.top));
    return 1;
}

int vmQdIndexGroup::_CleanUpNode() {
    if (m_pTreeList) {
        // The list drops its data first, because the rows it was loaded with are deleted just
        // below.
        m_pTreeList->RemoveAllData();
        m_pTreeList->Release();
        m_pTreeList = nullptr;
    }
    _DeleteRows();
    // From here on SetSize and ChangeOnlineStatus return 0.
    m_bDialogLoaded = 0;
    return 1;
}
