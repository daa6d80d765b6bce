/*
 * Ties a Modbus page's tree, buttons and assignment lists to the project's variables. MapTree
 * binds the tree control and has BuildTree fill it from a drag model made from the derived page's
 * dictionary; RefreshView runs BuildTree again. A selected node goes through SelectTreeNode, which
 * keeps it in m_pClicked and asks the derived page's CanAssign whether the button named by
 * AssignButton may be pressed. Buttons are kept by id as plain control pointers, so
 * ReleaseTreeAndButtons has to run when the controls go.
 */
#include "projmodel/fieldbus/ModbusMapPageBase.h"

#include "platform/eventloop.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/DragTreeModel.h"
#include "projmodel/programs/DragTreeTables.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

#include <QFileDialog>

#include <algorithm>

namespace modbus_map_page {

// Derived: the description data give the variables no Modbus group of
// levels, so the tree takes the program group's, as the program pages'
// variables pop-up does.
constexpr EnumUserLevelGroup kModbusTreeGroup = static_cast<EnumUserLevelGroup>(0);

}  // namespace modbus_map_page

ModbusMapPageBase::ModbusMapPageBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                     UINT wordSwap)
    : BaseViewManager(dialogId, node, view, resources), m_nWordSwap(wordSwap) {}

// Defined here because the header only declares DragTreeModel, and deleting it through the
// unique_ptr needs the full type. The reference on m_pTree is let go in ReleaseTreeAndButtons, not
// here.
ModbusMapPageBase::~ModbusMapPageBase() = default;

void ModbusMapPageBase::Modified() {
    if (m_pNode) m_pNode->SetModified();
}

int ModbusMapPageBase::ChangeOnlineStatus(UINT online) {
    // Just the value 1 locks the switch; any other status unlocks it.
    EnableControl(m_nWordSwap, online == 1 ? FALSE : TRUE);
    return 1;
}

// ---- controls ----

bool ModbusMapPageBase::MapTreeList(IViewkit* control, ITreeList*& list, HINSTANCE resources, bool images) {
    SetPublisherToCUApp(control);
    // The caller's pointer is overwritten next, so the reference from an earlier mapping is given
    // back first. If the query then fails, the caller is left with null and not with the released
    // list.
    if (list) list->Release();
    list = fieldbus::QueryControl<ITreeList>(control, IID_ITreeList);
    if (!list) return false;
    control->SetResourceInstance(resources);
    if (CUApp* uapp = GetpUApp(); uapp && images) list->SetImageList(&uapp->GetProgramImageList());
    return true;
}

void ModbusMapPageBase::MapTree(IViewkit* control, HINSTANCE resources) {
    if (!MapTreeList(control, m_pTree, resources, true)) return;
    m_pTree->SetDragType(2);
    // Makes BuildTree see a changed level and build the model anew instead of reusing one from an
    // earlier mapping.
    m_nTreeLevel = -1;
    BuildTree();
}

void ModbusMapPageBase::MapButton(UINT id, IViewkit* control) {
    m_buttons[id].push_back(control);
    SetPublisherToCUApp(control, ATTR_cvxValue);
    control->EnableWindow(FALSE);
}

void ModbusMapPageBase::EnableButton(UINT id, BOOL enable) {
    auto it = m_buttons.find(id);
    if (it == m_buttons.end()) return;
    for (IViewkit* c : it->second) c->EnableWindow(enable);
}

// Asks the first control under the id, which speaks for the rest because EnableButton sets them
// alike; a control mapped later starts disabled until the next EnableButton. An unknown id counts
// as disabled.
BOOL ModbusMapPageBase::IsButtonEnabled(UINT id) const {
    auto it = m_buttons.find(id);
    if (it == m_buttons.end() || it->second.empty()) return FALSE;
    BOOL on = FALSE;
    it->second.front()->IsWindowEnabled(&on);
    return on;
}

// The drag model is kept, so GetTreeTop still answers afterwards; the next MapTree replaces it.
void ModbusMapPageBase::ReleaseTreeAndButtons() {
    fieldbus::ReleaseLists({&m_pTree});
    m_buttons.clear();
    m_pClicked = nullptr;
}

bool ModbusMapPageBase::ButtonAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value, const char* help) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = 7; return true;
    // The help id is the button's id moved up by 0x50000: id 0x3E9 gives 0x503E9.
    case ATTR_HelpId: value = static_cast<int>(id + 0x50000); return true;
    case ATTR_HelpString: value = help; return true;
    case ATTR_cvxValue: value = 0; return true;
    default: return false;
    }
}

// ---- layout ----

void ModbusMapPageBase::PlaceTabBelowSwap(UINT tabId, int w, int h) {
    IViewkit* tab = GetControl(tabId);
    if (!tab) return;
    constexpr int kMargin = fieldbus::kPageMargin;
    // Used when the switch is missing or either rectangle cannot be read.
    int top = 40;
    RECT tabRect{}, swapRect{};
    IViewkit* swap = GetControl(m_nWordSwap);
    // Just the difference of the two tops counts, so the origin of the coordinates does not
    // matter: tops of 130 and 90 put the tab at 40 plus the margin. With the switch standing at
    // the margin, the next resize measures the same distance again and the tab does not creep.
    if (swap && SUCCEEDED(tab->GetWindowRect(&tabRect)) && SUCCEEDED(swap->GetWindowRect(&swapRect)))
        top = std::max(kMargin, static_cast<int>(tabRect.top - swapRect.top) + kMargin);
    tab->SetWindowPos(kMargin, top, std::max(0, w - 2 * kMargin), std::max(0, h - top - kMargin));
}

void ModbusMapPageBase::PlaceButtonColumn(std::initializer_list<UINT> buttons, UINT listId, int w, int h, UINT above) {
    constexpr int kMargin = fieldbus::kPageMargin;
    constexpr int kButtonWidth = 96, kButtonHeight = 24, kGap = 4;
    const int left = std::max(0, w - kMargin - kButtonWidth);
    int top = 0;
    if (IViewkit* first = above ? GetControl(above) : nullptr) {
        RECT r{};
        if (SUCCEEDED(first->GetWindowRect(&r))) {
            const int height = static_cast<int>(r.bottom - r.top);
            // The width is cut so that the control ends a margin short of the buttons; its height
            // is kept.
            first->SetWindowPos(kMargin, kMargin, std::max(0, std::min(static_cast<int>(r.right - r.left), left - 2 * kMargin)),
                                height);
            top = kMargin + height + kGap;
        }
    }
    int y = top + kMargin;
    for (UINT id : buttons) {
        auto it = m_buttons.find(id);
        // An id without controls takes no slot, so the column closes up. Otherwise each id moves
        // the next one down by 28 (24 high, 4 gap), and controls sharing an id get the same
        // position.
        if (it == m_buttons.end()) continue;
        for (IViewkit* c : it->second) c->SetWindowPos(left, y, kButtonWidth, kButtonHeight);
        y += kButtonHeight + kGap;
    }
    if (IViewkit* list = GetControl(listId)) list->SetWindowPos(0, top, std::max(0, left - kMargin), std::max(0, h - top));
}

// ---- the variables tree ----

void ModbusMapPageBase::BuildTree() {
    // The level is read on each call, so a refresh picks up a changed one. While it stays the
    // same, the existing model is just loaded into the control again.
    const int level = static_cast<int>(TqlWinRegistry().GetUserLevel("ModbusLevel"));
    ZentarVariables* dictionary = TreeDictionary();
    if (!dictionary) return;
    if (!m_pDragTree || level != m_nTreeLevel) {
        // The control is emptied and the clicked node forgotten before the old model is destroyed,
        // so that neither is left with its nodes.
        if (m_pTree) m_pTree->RemoveAllData();
        m_pClicked = nullptr;
        // The variables table of the program pages' pop-up at the Modbus
        // user level; a leaf the map cannot take leaves Assign off.
        m_pDragTree = std::make_unique<DragTreeModel>();
        if (!m_pDragTree->Build(dictionary, static_cast<EnumUserLevel>(level), modbus_map_page::kModbusTreeGroup,
                                TreePopUpVariables, static_cast<EnumFilterDragDataNode>(0), -1)) {
            // Dropping the failed model makes GetTreeTop return null and the next BuildTree try
            // again.
            m_pDragTree.reset();
            return;
        }
        if (DragDataNode* top = m_pDragTree->Top(); top && TreeTitle()) top->SetTitle(TreeTitle(), 1);
        m_nTreeLevel = level;
    }
    // The model is built even without a control, so GetTreeTop does not depend on one.
    if (m_pTree && m_pDragTree->Top()) {
        if (CUApp* uapp = GetpUApp()) m_pTree->SetProgressBar(uapp->GetProgressBar());
        m_pTree->RemoveAllData();
        m_pTree->LoadTree(*m_pDragTree->Top());
    }
}

void ModbusMapPageBase::RefreshView() { BuildTree(); }

DragDataNode* ModbusMapPageBase::GetTreeTop() const { return m_pDragTree ? m_pDragTree->Top() : nullptr; }

void ModbusMapPageBase::SelectTreeNode(TqlNode<>* node) {
    m_pClicked = node;
    auto* drag = dynamic_cast<DragDataNode*>(node);
    if (!drag) return;
    if (node->HasChildren()) {
        // A branch is asked for with handle 0, as no single variable is meant. CanAssign comes
        // first, which spares collecting the handles when the page refuses branches.
        EnableButton(AssignButton(), CanAssign(0, true) && !CollectDragHandles(node).empty() ? TRUE : FALSE);
    } else if (drag->GetDragType() == DRAG_HANDLE) {
        int handle = 0;
        // GetDragData has to run first: it fills the handle that CanAssign is asked about.
        const bool can = drag->GetDragData(handle) && CanAssign(handle, false);
        EnableButton(AssignButton(), can ? TRUE : FALSE);
    }
}

// A null node gives false too, since the cast of null is null. The handle is untouched unless the
// node is of the DRAG_HANDLE type.
bool ModbusMapPageBase::LeafHandle(TqlNode<>* node, int& handle) {
    auto* drag = dynamic_cast<DragDataNode*>(node);
    return drag && drag->GetDragType() == DRAG_HANDLE && drag->GetDragData(handle);
}

// ---- the assignment lists ----

std::vector<int> ModbusMapPageBase::RowHandles(TqlNode<>* head) {
    std::vector<int> out;
    // Follows the siblings from head without going into children, so the result is in row order,
    // as NeighbourOf needs it. A null head gives an empty vector.
    for (TqlNode<>* n = head; n; n = n->GetNext()) out.push_back(static_cast<int>(n->ElementAt(0).GetAttribute(1)));
    return out;
}

// The first row with the handle wins. With a null list nothing is selected and the result just
// tells whether the row exists. Handle 0 means no variable and is refused at once, which lets a 0
// from NeighbourOf be passed straight in.
bool ModbusMapPageBase::SelectRow(ITreeList* list, TqlNode<>* head, int handle) {
    if (!handle) return false;
    for (TqlNode<>* n = head; n; n = n->GetNext())
        if (static_cast<int>(n->ElementAt(0).GetAttribute(1)) == handle) {
            if (list) list->SelectNode(*n);
            return true;
        }
    return false;
}

// Needs the rows as they were before the deletion, with the selected one still among them. For
// rows 11, 12, 13 the neighbour of 12 is 11 and that of 11 is 12; a single row, or a handle not in
// the list, gives 0.
int ModbusMapPageBase::NeighbourOf(const std::vector<int>& rows, int selected) {
    int neighbour = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == selected) neighbour = i > 0 ? rows[i - 1] : (i + 1 < rows.size() ? rows[i + 1] : 0);
    return neighbour;
}

bool ModbusMapPageBase::ConfirmDeleteAll() {
    return plat::MessageBox("Are you sure you want to delete all address assignments?", "Remove All",
                            MB_YESNO | MB_ICONWARNING) == IDYES;
}

std::string ModbusMapPageBase::ChooseCsvFile(const FileChooser& seam, bool save) {
    // A given seam replaces the dialog entirely, including its question about overwriting.
    if (seam) return seam(save);
    const QString filter = QStringLiteral("Comma Seperated Values (*.csv);;All Files (*.*)");
    QFileDialog dialog(nullptr, save ? QStringLiteral("Save") : QStringLiteral("Open"), QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A name without an extension gets ".csv" before the dialog asks about
    // replacing an existing file, so the question is about the file written.
    if (save) dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Has to come before exec, which runs an event loop of its own until the dialog closes.
    plat::EnteringEventLoop("a dialog");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // The path is in the local 8-bit encoding, not necessarily UTF-8, so whoever opens the file
    // must treat it as such.
    return dialog.selectedFiles().first().toLocal8Bit().toStdString();
}
