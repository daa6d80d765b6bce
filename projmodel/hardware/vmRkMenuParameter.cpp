/*
 * Lists a drive's parameters menu by menu, with their defaults, and fills in the values read from
 * the drive. BuildMenuLists makes one chain of rows per menu in m_lists, which this object owns;
 * SelectMenu loads the chosen chain into the list control. ReadAll has ReadMenuValues write into
 * those rows and then loads the chain shown at that moment again. The window keeps running during
 * a read, so the page can vanish or the chains be rebuilt meanwhile; Life() and m_nListsBuilt let
 * the reader notice. Controls are emptied before the rows they show are deleted.
 */
#include "projmodel/hardware/vmRkMenuParameter.h"

#include "corelib/IRegistry.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "zentar/ICmp.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <iterator>
#include <cstdio>

namespace menu_watch {

constexpr RegistryIdType kRkMenu = 20578;
constexpr RegistryIdType kMenuId = 8740;
constexpr RegistryIdType kParamId = 8741;
constexpr UINT kSlotTypeControls[3] = {41199, 41202, 41205};  // Hardware.SlotnModuleType

// The attribute has the compiler check the arguments against the format, as it does for printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf ends the text within the buffer, so a result longer than 511 characters is cut.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// 0 stands for no colour: AddParameterRow sets the attribute only for another result.
DWORD Colour(int kind) {
    switch (kind) {
    case 1: return 0x00FFFF;
    case 2: return 0x4646FF;
    case 3: return 0x0DFF00;
    case 4: return 0xC0C0C0;
    case 5: return 0xFFFF00;
    case 6: return 0xFF66C4;
    default: return 0;
    }
}

// The caller takes over the new node. The menu number rides on the cell as an attribute, and
// LeftClick reads it back to learn which menu was chosen.
TqlNode<>* NewItem(const std::string& text, DWORD menu) {
    auto* item = new TqlNode<>();
    TqlRes<std::string> cell(text);
    cell.SetAttribute(vmRkMenuParameter::kAttrMenu, menu);
    item->Add(cell);
    return item;
}

// Derived: the descriptions name only the first rows of each option
// module's menu (parameter 0, the option's id code and its software
// version) and, for the CAN interface, its fieldbus address, baud rate and
// mode; the id code's default is the option's own id.
std::vector<vmRkMenuParameter::OptionRow> MakeOptionRows() {
    std::vector<vmRkMenuParameter::OptionRow> rows;
    const uint16_t options[] = {236, 237, 238, 240, 261, 262, 263, 264};
    // Menus 15 to 17 belong to slots 1 to 3, and the rows are made for each pairing of menu and
    // option. Eight options with 3 rows each and 3 more for option 240 make 27 rows a menu, 81 in
    // all; later only those matching the slot's present option are used.
    for (uint16_t menu = 15; menu <= 17; ++menu)
        for (uint16_t option : options) {
            rows.push_back({menu, 0, option, "Parameter 0", 0, 16, 0, 1});
            rows.push_back({menu, 1, option, "Op id code", option, 16, 0, 0});
            rows.push_back({menu, 2, option, "Op software ver", 0, 16, 2, 0});
            if (option == 240) {
                rows.push_back({menu, 3, option, "Fieldbus node address", 65535, 16, 0, 1});
                rows.push_back({menu, 4, option, "Fieldbus baud rate", 127, 8, 0, 1});
                rows.push_back({menu, 5, option, "Fieldbus mode", 5, 16, 0, 1});
            }
        }
    return rows;
}

const char* const kColumnHeadings[] = {"Parameter", "Description", "Default", "Memory", "Attributes", "Options", "Registry"};

// Null also means that the id is not one of the buttons. GetAttribute and SetAttribute both test
// for it, so a new button needs a text here before they will handle it.
const char* ButtonTip(UINT id) {
    switch (id) {
    case vmRkMenuParameter::kSetFile: return "Set the file name used to save/Restore watch selections";
    case vmRkMenuParameter::kClear: return "Clear all the Menu Watch window selections";
    case vmRkMenuParameter::kSave: return "Save Menu Watch window selections to a file";
    case vmRkMenuParameter::kRestore: return "Restore Menu Watch window selections from a file";
    case vmRkMenuParameter::kReadAll: return "Read all Menu items and display in column Memory";
    case vmRkMenuParameter::kWrite: return "Popup dialog allowing you to write a value";
    default: return nullptr;
    }
}

}  // namespace menu_watch

vmRkMenuParameter::vmRkMenuParameter(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources) {
    BuildMenuLists();
}

vmRkMenuParameter::~vmRkMenuParameter() {
    // The controls are emptied and released first, and only then are the rows they were showing
    // deleted.
    _CleanUpNode();
    DeleteMenuLists();
}

const std::vector<vmRkMenuParameter::OptionRow>& vmRkMenuParameter::OptionRows() {
    static const std::vector<OptionRow> rows = menu_watch::MakeOptionRows();
    return rows;
}

// The module type is the index into the table: type 6 gives 240. Types 0 and 1 and anything
// outside the table, such as -1 or 13, give 0, for which OptionRows has no rows.
int vmRkMenuParameter::OptionIdOfModuleType(int type) {
    static const int ids[] = {0, 0, 264, 261, 262, 263, 240, 238, 236, 410, 404, 206, 208};
    return type >= 0 && type < static_cast<int>(std::size(ids)) ? ids[type] : 0;
}

std::string vmRkMenuParameter::OptionName(int id) {
    switch (id) {
    case 236: return "Application Module";
    case 237: return "Qm70 Lite";
    case 238: return "Profibus DP Interface";
    case 239: return "Interbus Interface";
    case 240: return "CAN Interface";
    case 261: return "Extended I/O Module";
    case 262: return "Universal Feedback Module";
    case 263: return "Resolver Feedback Module";
    case 264: return "Vireo";
    default: return menu_watch::Format("[Option:%d]", id);
    }
}

// The stored integer is divided by a power of ten: 1234 with 2 decimals becomes "12.34". The
// limits of 0 to 9 apply to the divisor and the printed precision alike, so the two agree.
std::string vmRkMenuParameter::FormatScaledValue(int32_t value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    return menu_watch::Format("%.*f", decimals, value / std::pow(10.0, decimals));
}

// Splits "11.07" into 11 and 7 and shows a message for whatever it refuses. After a false result
// the two outputs may hold 0 or a number out of range, so the caller must go by the result.
bool vmRkMenuParameter::ParseMenuParameter(const std::string& text, unsigned& menu, unsigned& parameter) {
    menu = parameter = 0;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    if (!digits) {
        plat::MessageBox("Only numbers with a period are accepted for Menu.Parameter:" + text, {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size() || text.find('.', dot + 1) != std::string::npos) {
        plat::MessageBox("Must have a period between menu Id and parameter Id for Menu.Parameter:" + text, {},
                         MB_OK | MB_ICONWARNING);
        return false;
    }
    // Long numbers are out of range, never cut to a smaller one.
    const std::string m = text.substr(0, dot), p = text.substr(dot + 1);
    // By now both parts are non-empty and hold digits only, and the length test keeps them to
    // three, so stoul cannot throw. "1234" becomes 1000 and fails the range test below; so does
    // "0007", since the characters are counted and not the value.
    menu = m.size() > 3 ? 1000 : static_cast<unsigned>(std::stoul(m));
    parameter = p.size() > 3 ? 1000 : static_cast<unsigned>(std::stoul(p));
    if (menu > 99) {
        plat::MessageBox("Range for Menu in Menu.Parameter: is 0 to 99", {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (parameter > 99) {
        plat::MessageBox("Range for Parameter in Menu.Parameter: is 0 to 99", {}, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// ---- the lists ----

TqlNode<>* vmRkMenuParameter::GetMenuList(int menu) const {
    // Null means either a number out of range or a menu without rows.
    return menu >= 0 && menu < static_cast<int>(m_lists.size()) ? m_lists[static_cast<size_t>(menu)] : nullptr;
}

// Takes over the row. The menu number is used as an index unchecked, so callers must keep it
// within 0 to kMenuCount.
void vmRkMenuParameter::AppendRow(int menu, TqlNode<>* row) {
    TqlNode<>*& head = m_lists[static_cast<size_t>(menu)];
    if (!head) head = row;
    else head->FindTail()->InsertAfter(row);
}

TqlNode<>* vmRkMenuParameter::FindRow(int menu, int parameter) const {
    // Rows are found by their displayed text: menu 3, parameter 7 is "3.07". The format has to
    // stay the same as the one used when the rows are built.
    const std::string text = menu_watch::Format("%d.%.2d", menu, parameter);
    for (TqlNode<>* n = GetMenuList(menu); n; n = n->GetNext())
        if (n->GetSize() > 0 && n->ElementAt(kParameter).GetValue() == text) return n;
    return nullptr;
}

// The slot runs from 1 to 3 and is not checked. An empty value counts as type 0 and so gives
// option id 0.
int vmRkMenuParameter::ReadModuleOptionId(int slot) {
    const TqlVariant v = _GetAttribute(menu_watch::kSlotTypeControls[slot - 1], ATTR_cvxValue);
    return OptionIdOfModuleType(v.vt == VT_EMPTY ? 0 : static_cast<int>(static_cast<long>(v)));
}

// Overwrites the old pointers without freeing them, so existing lists must go through
// DeleteMenuLists first. The raised counter tells a read in progress that its rows are no longer
// valid.
void vmRkMenuParameter::BuildMenuLists() {
    ++m_nListsBuilt;
    IRegistry* registry = _GetRegistryInterface();
    m_bVector = registry && registry->IsVectorMode() == S_OK;
    m_db.SetToClosedLoopVectorDB(m_bVector ? TRUE : FALSE);
    // One entry more than kMenuCount, because the menus are numbered from 0 and the number is the
    // index.
    m_lists.assign(kMenuCount + 1, nullptr);

    // "Menu 0" and "Parameters" stand side by side at the top, and the numbered menus hang below
    // "Parameters". That branch carries kParametersItem in place of a menu number, which
    // SelectMenu turns away.
    m_pTreeRoot = menu_watch::NewItem("Menu 0", 0);
    TqlNode<>* parameters = menu_watch::NewItem("Parameters", kParametersItem);
    parameters->ElementAt(0).SetAttribute(kAttrExpanded, 1);
    m_pTreeRoot->InsertAfter(parameters);
    // Menu 21 is listed when the catalogue has rows for it.
    int lastMenu = 20;
    for (unsigned i = 0; i < m_db.GetTotalCount(); ++i)
        if (m_db.GetMenu(i) == kMenuCount) lastMenu = kMenuCount;
    for (int m = 1; m <= lastMenu; ++m)
        parameters->AddChild(menu_watch::NewItem(menu_watch::Format("Menu %d", m), static_cast<DWORD>(m)));

    // Menu 0: the shortcuts to other menus' parameters.
    const RkZeroMenuItem* zero = m_db.GetZeroMenu();
    for (unsigned i = 0; i < m_db.GetZeroMenuCount(); ++i) {
        const RkZeroMenuItem& z = zero[i];
        const bool setUp = z.menu == 65525;  // set up by the drive's menu 11
        const int targetMenu = setUp ? 11 : z.menu;
        std::string description, defaultText;
        // A target missing from the current catalogue gives a negative row. The shortcut is then
        // still listed, with its description and default left empty.
        const int row = m_db.GetHandle(static_cast<unsigned short>(targetMenu), z.parameter);
        if (row >= 0) {
            const RkMenuItemStruct& t = m_db[row];
            if (setUp) {
                // The target's default is shown inside the description: parameter 18 with default
                // 1 and 2 decimals reads "@Menu 11.18(0.01)".
                description = menu_watch::Format("@Menu 11.%d(%.*f)", z.parameter, t.decimals,
                                                 t.defaultValue / std::pow(10.0, t.decimals));
                defaultText = "-";
            } else {
                description = menu_watch::Format("%d.%d %s", targetMenu, z.parameter, t.name ? t.name : "");
                defaultText = FormatScaledValue(t.defaultValue, t.decimals);
            }
        }
        auto* item = new TqlNode<>();
        const std::string cells[kColumns] = {menu_watch::Format("0.%.2d", z.zeroParameter), description, defaultText, "-",
                                             "", "", ""};
        for (const std::string& text : cells) {
            TqlRes<std::string> cell(text);
            cell.SetAttribute(kAttrHelpId, 0x60000u | z.zeroParameter);
            item->Add(cell);
        }
        AppendRow(0, item);
    }

    // The option ids must be known before the loop over OptionRows, which compares against them;
    // menu 15 uses entry 0, menu 17 entry 2.
    for (int slot = 1; slot <= 3; ++slot) m_nOptionIds[slot - 1] = ReadModuleOptionId(slot);
    for (unsigned i = 0; i < m_db.GetTotalCount(); ++i) AddParameterRow(m_db[static_cast<int>(i)], m_db.GetMenu(i));
    for (const OptionRow& r : OptionRows())
        if (r.optionId == m_nOptionIds[r.menu - 15]) AddOptionRow(r);
}

void vmRkMenuParameter::AddOptionRow(const OptionRow& r) {
    // The braces zero the fields not set below, so AddParameterRow finds null texts and no colour
    // for them and leaves those parts out.
    RkMenuItemStruct row{};
    row.menu = r.menu;
    row.parameter = r.parameter;
    row.name = r.name;
    row.bitSize = r.bits;
    row.defaultValue = r.defaultValue;
    row.optionId = r.optionId;
    row.decimals = r.decimals;
    row.writable = r.writable;
    AddParameterRow(row, r.menu);
}

// Menu 0 heads the top level, so deleting it with its siblings takes "Parameters" along. The
// pointers are set to null, which makes a second call do nothing.
void vmRkMenuParameter::DeleteMenuLists() {
    if (m_pTreeRoot) m_pTreeRoot->DeleteMeAndMySiblings();
    m_pTreeRoot = nullptr;
    for (TqlNode<>*& head : m_lists) {
        if (head) head->DeleteMeAndMySiblings();
        head = nullptr;
    }
}

void vmRkMenuParameter::AddParameterRow(const RkMenuItemStruct& row, int menu) {
    // This check is what keeps the index in AppendRow within m_lists.
    if (menu < 0 || menu > kMenuCount) return;
    // In menus 15 to 17 the column names the option module. Elsewhere it depends on the text kind:
    // kind 1 with 460 and region 2 gives "[USA, 460 Volts]", kind 2 gives "[USA]" for region 2
    // only, and the rest stays empty.
    std::string options;
    if (menu >= 15 && menu <= 17) options = OptionName(row.optionId);
    else if (row.voltageTextKind == 1)
        options = row.region == 2 ? menu_watch::Format("[USA, %d Volts]", row.voltage) : menu_watch::Format("[%d Volts]", row.voltage);
    else if (row.voltageTextKind == 2 && row.region == 2)
        options = "[USA]";
    // A registry name takes precedence over the firmware note. View and group are appended to
    // whichever was chosen, or stand alone when there is neither.
    std::string registry;
    if (row.registryName && *row.registryName) registry = row.registryName;
    else if (row.firmwareAccess && std::string(row.firmwareAccess).find("Yes") != std::string::npos)
        registry = "{F/W accessed} ";
    if (row.view && *row.view) registry += std::string("[View:") + row.view + "]";
    if (row.group && *row.group) registry += std::string("[Group:") + row.group + "]";
    const std::string cells[kColumns] = {
        menu_watch::Format("%d.%.2d", menu, row.parameter),
        row.name ? row.name : "",
        FormatScaledValue(row.defaultValue, row.decimals),
        "-",
        std::string(row.writable ? "RW" : "RO") + menu_watch::Format("[Size:%d]", row.bitSize),
        options,
        registry};
    auto* item = new TqlNode<>();
    for (int c = 0; c < kColumns; ++c) {
        TqlRes<std::string> cell(cells[c]);
        // Menu and parameter share the low digits: 1.21 gives 121, or 0x60079. With parameters
        // below 100 two rows cannot get the same id, and the sum stays clear of the 0x60000 bits.
        cell.SetAttribute(kAttrHelpId, 0x60000u | static_cast<DWORD>(menu * 100 + row.parameter));
        if (c == kParameter)
            if (const DWORD colour = menu_watch::Colour(row.colourKind)) cell.SetAttribute(kAttrColour, colour);
        item->Add(cell);
    }
    AppendRow(menu, item);
}

// Compares the option in each slot with the one the rows were built for and rebuilds only the
// menus that changed; slot 2 is menu 16. Unchanged menus keep their rows and the values already
// read into them.
void vmRkMenuParameter::RefreshOptionMenus() {
    bool changed[3] = {false, false, false};
    int ids[3];
    bool any = false;
    for (int slot = 1; slot <= 3; ++slot) {
        ids[slot - 1] = ReadModuleOptionId(slot);
        if (ids[slot - 1] == m_nOptionIds[slot - 1]) continue;
        changed[slot - 1] = any = true;
        TqlNode<>*& head = m_lists[static_cast<size_t>(14 + slot)];
        // The list lets go of the rows before they are deleted on the next line.
        if (m_pList && m_nSelectedMenu == 14 + slot) m_pList->RemoveAllData();
        if (head) head->DeleteMeAndMySiblings();
        head = nullptr;
    }
    if (!any) return;
    // Deleted rows make a running read invalid as much as a full rebuild does, so the same counter
    // is raised.
    ++m_nListsBuilt;
    for (const OptionRow& r : OptionRows())
        if (changed[r.menu - 15] && r.optionId == ids[r.menu - 15]) AddOptionRow(r);
    for (int slot = 1; slot <= 3; ++slot) {
        // The new id is remembered, so that the next call finds no difference, and the menu is
        // loaded again if it is the one on display.
        m_nOptionIds[slot - 1] = ids[slot - 1];
        if (changed[slot - 1] && m_pList && m_nSelectedMenu == 14 + slot) SelectMenu(m_nSelectedMenu);
    }
}

// The catalogue depends on the motor mode, so a change of mode replaces all lists. The order
// matters: empty the controls, delete the rows, build, load again. The selected menu is kept, and
// a missing registry counts as not vector.
void vmRkMenuParameter::CheckMotorMode() {
    IRegistry* registry = _GetRegistryInterface();
    const bool vector = registry && registry->IsVectorMode() == S_OK;
    if (vector == m_bVector) return;
    if (m_pList) m_pList->RemoveAllData();
    if (m_pMenuTree) m_pMenuTree->RemoveAllData();
    DeleteMenuLists();
    BuildMenuLists();
    if (m_pMenuTree && m_pTreeRoot) m_pMenuTree->LoadTree(*m_pTreeRoot);
    if (m_pList) SelectMenu(m_nSelectedMenu);
}

void vmRkMenuParameter::SelectMenu(int menu) {
    if (menu < 0 || menu >= kParametersItem) return;
    TqlNode<>* head = GetMenuList(menu);
    if (menu > kMenuCount) return;
    // Remembered even without a list control, so that the list shows this menu once it is bound. A
    // valid menu without rows empties the list, while a refused number leaves it as it was.
    m_nSelectedMenu = menu;
    if (!m_pList) return;
    m_pList->RemoveAllData();
    if (head) m_pList->LoadTree(*head);
}

// ---- controls ----

int vmRkMenuParameter::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    // Runs before the switch, so that a tree or list bound below is loaded from the catalogue of
    // the present mode.
    CheckMotorMode();
    CUApp* uapp = GetpUApp();
    switch (id) {
    case kSplitter: {
        if (auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter)) {
            if (uapp) splitter->SetContainer(uapp);
            splitter->CreateLeftPane(kMenuPane);
            splitter->CreateRightPane(kListPane);
            splitter->SetPersistence("RkParam_Splitter");
            splitter->Release();
        }
        return 1;
    }
    case kMenuTree:
    case kList: {
        SetPublisherToCUApp(control);
        ITreeList*& list = id == kMenuTree ? m_pMenuTree : m_pList;
        // The page holds a reference to the tree and the list until _CleanUpNode. A control that
        // is bound again must therefore give back the earlier one first.
        if (list) list->Release();
        list = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!list) return 1;
        if (FAILED(control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources))) return 0;
        if (uapp) list->SetImageList(&uapp->GetStandardImageList());
        list->SetDragType(0);
        if (id == kMenuTree) {
            list->SetColumns({"Menu"});
            list->SetPersistence("RkParameter_MenuChoice_Window");
            if (m_pTreeRoot) list->LoadTree(*m_pTreeRoot);
        } else {
            list->SetColumns(std::vector<std::string>(std::begin(menu_watch::kColumnHeadings), std::end(menu_watch::kColumnHeadings)),
                             {1.3f, 1.8f, 1.3f, 1.3f, 1.2f, 1.2f});
            list->SetPersistence("RkParameter_MenuList_Window");
            SelectMenu(m_nSelectedMenu);
        }
        return 1;
    }
    case kSetFile:
    // Keeps the template size of a button, which SetSize later uses for all six.
    case kReadAll: control->GetWindowRect(&m_buttonRect); [[fallthrough]];
    case kClear:
    case kSave:
    case kRestore:
    case kWrite:
        SetPublisherToCUApp(control, ATTR_cvxValue);
        // The selection buttons have no function: they stay off.
        if (id != kReadAll) control->EnableWindow(FALSE);
        else control->EnableWindow(GetpUApp() && GetpUApp()->GetOnlineStatus() == 1 ? TRUE : FALSE);
        return 1;
    case kLegend:
        control->GetWindowRect(&m_legendRect);
        // The lists outlive a closed dialog, so modules exchanged since they were built are picked
        // up here.
        RefreshOptionMenus();
        return 1;
    default: return 0;
    }
}

// Gives back the controls but keeps the row lists and the selection for the next opening. Clearing
// the pointers allows the destructor to call it once more.
int vmRkMenuParameter::_CleanUpNode() {
    for (ITreeList** list : {&m_pMenuTree, &m_pList})
        if (*list) {
            (*list)->RemoveAllData();
            (*list)->Release();
            *list = nullptr;
        }
    m_bDialogLoaded = 0;
    return 1;
}

int vmRkMenuParameter::ChangeOnlineStatus(UINT online) {
    // Only status 1 enables reading; another non-zero status does not.
    EnableControl(kReadAll, online == 1 ? TRUE : FALSE);
    return 1;
}

int vmRkMenuParameter::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const char* tip = menu_watch::ButtonTip(id);
    if (!tip) return 0;
    switch (attribute) {
    case ATTR_AtomicDataType: value = 7; break;
    case ATTR_HelpString: value = tip; break;
    case ATTR_HelpId: value = static_cast<int>(id + 0x50000); break;
    default: value = 0; break;
    }
    return 1;
}

// The value is not looked at: a write to any of the buttons counts as a press.
int vmRkMenuParameter::SetAttribute(UINT id, AttributeIdEnum, TqlVariant&) {
    if (!menu_watch::ButtonTip(id)) return 0;
    if (id == kReadAll) ReadAll();
    else plat::MessageBox("Not implemented", {}, MB_OK | MB_ICONWARNING);
    return 1;
}

int vmRkMenuParameter::LeftClick(UINT id, DWORD item) {
    if (id != kMenuTree) return 1;
    TqlNode<>* node = CoSvcTreeCtrl::FindNode(item);
    // An item that is not found, or has no cells, falls back to menu 0. A click on "Parameters"
    // yields kParametersItem, so the list keeps what it shows.
    const int menu = node && node->GetSize() > 0 ? static_cast<int>(node->ElementAt(0).GetAttribute(kAttrMenu)) : 0;
    SelectMenu(menu);
    return 1;
}

int vmRkMenuParameter::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (!m_bDialogLoaded || w <= 0 || h <= 0) return 0;
    auto fill = [&](UINT control) {
        if (IViewkit* c = GetControl(control)) c->SetWindowPos(0, 0, w, h);
    };
    // The two panes report their size under their own dialog ids, and the tree and the list just
    // fill them. The rest of the method lays out the page's own dialog.
    if (dialogId == kMenuPane) fill(kMenuTree);
    else if (dialogId == kListPane) fill(kList);
    if (dialogId != m_uiDialog) return 1;
    const int bw = m_buttonRect.right - m_buttonRect.left, bh = m_buttonRect.bottom - m_buttonRect.top;
    const int lw = m_legendRect.right - m_legendRect.left, lh = m_legendRect.bottom - m_legendRect.top;
    // The legend's template spans the dialog: the column is the buttons'
    // width, or a little more when the legend needs it.
    constexpr int kLegendMax = 180;
    // With buttons 75 wide and a legend 400 wide the column is 180. On a page 800 wide the
    // splitter then gets 610 and the column starts at 615, which leaves 5 on either side.
    const int c = std::max(bw, std::min(lw, kLegendMax));
    if (IViewkit* splitter = GetControl(kSplitter)) {
        splitter->SetWindowPos(0, 0, std::max(0, w - c - 10), h);
        // Once: the menu names need little room, the parameter rows much.
        if (!m_bSplitPlaced)
            if (auto* s = QueryControl<ISplitter>(splitter, IID_ISplitter)) {
                // Marked as done only on S_OK, so a failed attempt is repeated at the next sizing.
                // After that the user's own position is left alone.
                if (s->SetLeftPaneSize(120) == S_OK) m_bSplitPlaced = true;
                s->Release();
            }
    }
    const int x = w - c - 5;
    int y = 5;
    // The array's order is the order on screen. With buttons 23 high they start at 5, 33, 61 and
    // so on, and the legend follows at 173.
    for (UINT id : {kClear, kSave, kRestore, kSetFile, kReadAll, kWrite}) {
        if (IViewkit* b = GetControl(id)) b->SetWindowPos(x, y, bw, bh);
        y += bh + 5;
    }
    if (IViewkit* legend = GetControl(kLegend)) legend->SetWindowPos(x, y, c, lh);
    return 1;
}

// ---- reading the drive ----

ICmp* vmRkMenuParameter::Channel() const {
    CUApp* uapp = GetpUApp();
    return uapp ? uapp->GetICmp() : nullptr;
}

void vmRkMenuParameter::ReadAll() {
    // The "Parameters" branch is no menu: nothing to read.
    TqlNode<>* head = GetMenuList(m_nSelectedMenu);
    // m_bReading blocks a second start, since messages are still handled while the drive is
    // awaited.
    if (m_nSelectedMenu >= kParametersItem || !head || m_bReading) return;
    int rows = 0;
    for (TqlNode<>* n = head; n; n = n->GetNext()) ++rows;
    // Taken before the read, because afterwards the members may no longer exist and only this
    // local can tell.
    const std::weak_ptr<const int> life = Life();
    m_bReading = true;
    EnableControl(kReadAll, FALSE);
    {
        StatusWnd progress("Uploading RkDrive Menu Parameters", GetSafeOwner(), rows);
        progress.SetMessage("Uploading RkDrive Menu Parameters");
        progress.EnableBar(rows);
        ReadMenuValues(head, &progress);
        // The page went while the drive was awaited: nothing of it is left.
        if (life.expired()) return;
        // The list of the menu shown now, as the reads left it.
        if (TqlNode<>* shown = GetMenuList(m_nSelectedMenu); shown && m_pList) {
            m_pList->RemoveAllData();
            m_pList->LoadTree(*shown);
        }
        progress.DestroyWindow();
    }
    m_bReading = false;
    // The online status is asked for again, as it may have changed during the read.
    EnableControl(kReadAll, GetpUApp() && GetpUApp()->GetOnlineStatus() == 1 ? TRUE : FALSE);
}

// True means that the rows were read or the user cancelled, in which case the values read so far
// stay. False means no channel, a row without a valid number, a failed selection, or rows that
// have gone.
bool vmRkMenuParameter::ReadMenuValues(TqlNode<>* first, StatusWnd* progress) {
    IRegistry* registry = _GetRegistryInterface();
    ICmp* cmp = Channel();
    // Without the drive's parameter channel there is nothing to read.
    if (!registry || !cmp) return false;
    // The writes wait for the drive with the window running: the page may
    // go meanwhile, or its lists be rebuilt, and the rows with them.
    const std::weak_ptr<const int> life = Life();
    const unsigned built = m_nListsBuilt;
    // The order of the test matters: once the page has gone, m_nListsBuilt must not be read
    // either, and || stops before it.
    auto rowsGone = [&] { return life.expired() || m_nListsBuilt != built; };
    for (TqlNode<>* row = first; row; row = row->GetNext()) {
        if (progress) {
            if (progress->IsCanceled()) return true;
            progress->UpdateInfo(1);
        }
        unsigned menu = 0, parameter = 0;
        if (row->GetSize() < kColumns || !ParseMenuParameter(row->ElementAt(kParameter).GetValue(), menu, parameter))
            return false;
        // The module selects the drive's parameter it reports.
        const RegistryIdType menuAt[5] = {menu_watch::kRkMenu, menu_watch::kMenuId, 0, 0, 0};
        const RegistryIdType paramAt[5] = {menu_watch::kRkMenu, menu_watch::kParamId, 0, 0, 0};
        TqlVariant m(static_cast<long>(menu)), p(static_cast<long>(parameter));
        const HRESULT selected = registry->WriteDirect(menuAt, m, 1);
        // Asked after each call that can wait, before the result is reported or the row is touched
        // again.
        if (rowsGone()) return false;
        if (FAILED(selected)) {
            plat::MessageBox("Internal Error: Failed to write RkMenu.MenuID.", {}, MB_OK | MB_ICONERROR);
            return false;
        }
        const HRESULT parameterSelected = registry->WriteDirect(paramAt, p, 1);
        if (rowsGone()) return false;
        if (FAILED(parameterSelected)) {
            plat::MessageBox("Internal Error: Failed to write RkMenu.ParamID.", {}, MB_OK | MB_ICONERROR);
            return false;
        }
        int decimals = 0, value = 0;
        // The read waits for the drive with the window running too.
        const HRESULT read = cmp->ReadParameter(static_cast<BYTE>(menu), static_cast<BYTE>(parameter), &decimals, &value);
        if (rowsGone()) return false;
        TqlRes<std::string>& def = row->ElementAt(kDefault);
        if (read == S_OK) {
            // The comparison is one of texts. A default of 150 with 1 decimal and a reading of 150
            // with 1 decimal both give "15.0", which removes a mark left by an earlier read.
            const std::string read = FormatScaledValue(value, decimals);
            row->ElementAt(kMemory).SetValue(read);
            if (def.GetValue() != read) def.SetAttribute(kAttrColour, kDiffers);
            else def.RemoveAttribute(kAttrColour);
        } else {
            // A failed read does not end the loop: the error text takes the place of the value and
            // the next row is tried.
            std::string error;
            cmp->GetLastErrorText(&error);
            row->ElementAt(kMemory).SetValue(error);
            // No value to compare with: no mark.
            def.RemoveAttribute(kAttrColour);
        }
    }
    return true;
}
