/*
 * Shows and prints the digital input and output lines of a project's wiring, with one node and one
 * page for each direction. BuildRows copies the wiring points of the page's group into rows the
 * page owns, and FillRow and BindCell rearrange the columns and tie the editable cells to registry
 * variables. An edit comes back through NodeChanged and EditCell, which writes the registry and
 * either keeps the new text or restores the cell. _FirstChangeMapping has to fetch the list before
 * DialogLoaded can connect it to the application's assignments calc object. Printing reads the
 * wiring directly and needs no page rows.
 */
#include "projmodel/io/DigitalIo.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/tagTreeControl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace digitalio {

constexpr int kInputGroup = 15, kOutputGroup = 16;
// LineLabel tells drive lines from module lines by these object ids, and PrgGetRIDInfo matches
// requests against them.
constexpr RegistryIdType kModuleInput = 20488, kDriveInput = 20512, kModuleOutput = 20489, kDriveOutput = 20741;
// Placeholder instances for reading a numbered line. Both have the low byte 0xFF, which LineLabel
// refuses as a line number.
constexpr RegistryIdType kInputInstance = 36095, kOutputInstance = 37119;
constexpr const char* kNotForEditing = "Column is not set for editing!";

// The function-local statics register both node classes when this first runs and stay alive until
// the program ends. The returned pointer only gives g_registered something to be initialised with.
const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped inputs{"UApp3Input", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3Input(u, v, r);
                                          }};
    static UAppNodeFactory::Scoped outputs{"UApp3Output", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                               return new UApp3Output(u, v, r);
                                           }};
    return &outputs;
}
// Initialising this variable is what calls Register; without it neither class name would reach the
// factory.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// The first point of a wiring group in a tree; the rows are it, its
// following siblings and their children.
WireNode* FirstPoint(CUApp* uapp, bool inputs, int group) {
    // Tree 1 is used for inputs and tree 2 for outputs, the same numbers RenamePoint uses.
    WireNode* head = io::WireTree(uapp, inputs ? 1 : 2);
    return head ? head->FindByNodeType(group, 1) : nullptr;
}

// The caller owns the new row. BuildRows copies the children one by one and adds them itself.
WireNode* CopyOf(const WireNode& point) {
    auto* row = new WireNode;
    row->CopyFrom(point);
    return row;
}

// The registry address of a point's variable; the first id 0 when the point
// has none.
void PointAddress(const WireNode& row, RegistryIdType out[5]) {
    for (int i = 0; i < 5; ++i) out[i] = 0;
    // A failed call may have filled part of the array, so all five ids are cleared again. Callers
    // rely on out[0] being 0 to mean that there is no address.
    if (IKor3Variables* vars = row.GetVariables(); vars && row.GetHandle())
        if (FAILED(vars->GetVarHandleRegAddr(row.GetHandle(), out, 5)))
            for (int i = 0; i < 5; ++i) out[i] = 0;
}

// The text of a point's line column. The drive's lines and the module's
// start with the same names ("Input 1" is the drive's first input and the
// module's), so the column says whose line it is and its number ("Drive 1",
// "Module 1") and the name column shows its name (derived rule; a point of
// another object keeps its text).
std::string LineLabel(WireNode& point) {
    RegistryIdType at[5];
    PointAddress(point, at);
    const char* owner = at[0] == kDriveInput || at[0] == kDriveOutput     ? "Drive"
                        : at[0] == kModuleInput || at[0] == kModuleOutput ? "Module"
                                                                            : nullptr;
    // The line number is the low byte of the instance id: a kDriveInput address whose instance
    // ends in 3 gives "Drive 3". A low byte of 0 or 0xFF names no single line, so such a point
    // keeps its own text, as does a point of another object.
    if (!owner || (at[1] & 0xFF) == 0 || (at[1] & 0xFF) == 0xFF)
        return point.Text(0);
    return std::string(owner) + " " + std::to_string(at[1] & 0xFF);
}

// Null when there is no application, no wiring or no calc object; the callers then skip their
// step.
AssignmentsCalcObject* AssignmentsCalcOf(CUApp* uapp) {
    IUAppWiring* wiring = uapp ? uapp->GetWiring() : nullptr;
    return wiring ? wiring->GetAssignmentsCalcObject() : nullptr;
}

}  // namespace digitalio

// ---- page ----

vmDigitalIo::vmDigitalIo(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, Layout layout)
    : BaseViewManager(dialogId, node, view, resources), m_layout(std::move(layout)) {}

// Covers a page destroyed without _CleanUpNode. After a clean-up both pointers are already null,
// so nothing is released or deleted twice.
vmDigitalIo::~vmDigitalIo() {
    if (m_pList) m_pList->Release();
    DeleteRows();
}

// The calc object is told to forget the rows while they still exist, because afterwards its
// pointers to them would dangle. Clearing m_pRows makes a second call do nothing.
void vmDigitalIo::DeleteRows() {
    if (!m_pRows) return;
    if (AssignmentsCalcObject* calc = digitalio::AssignmentsCalcOf(GetpUApp())) calc->ForgetPoints(m_pRows);
    m_pRows->DeleteMeAndMySiblings();
    m_pRows = nullptr;
}

// Works in two passes: the first copies the points and their children in wiring order, the second
// fills the cells of the finished tree. The page keeps ownership through m_pRows, so the caller
// must not delete the result, and the next call invalidates it.
WireNode* vmDigitalIo::BuildRows() {
    DeleteRows();
    WireNode* tail = nullptr;
    for (WireNode* point = digitalio::FirstPoint(GetpUApp(), m_layout.inputs, m_layout.group); point;
         point = point->Next()) {
        WireNode* row = digitalio::CopyOf(*point);
        for (WireNode* child = point->FirstChild(); child; child = child->Next())
            row->AddChild(digitalio::CopyOf(*child));
        // Appending behind the last row keeps the order of the wiring; the first row becomes the
        // head that DeleteRows later frees.
        if (tail) tail->InsertAfter(row);
        else m_pRows = row;
        tail = row;
    }
    if (!m_pRows) return nullptr;
    io::VariablesRef proxy(_GetRegistryInterface());
    for (WireNode* row = m_pRows; row; row = row->Next()) {
        FillRow(*row, proxy.vars);
        for (WireNode* child = row->FirstChild(); child; child = child->Next()) FillRow(*child, proxy.vars);
    }
    return m_pRows;
}

// Empties and unbinds the cell first, so each early return leaves a blank cell that EditCell
// refuses. That happens without variables, without a point address, without a handle, or when
// keepText is set and the value cannot be read.
void vmDigitalIo::BindCell(WireNode& row, int column, IKor3Variables* vars, const RegistryIdType* pointAddress,
                           RegistryIdType item, bool keepText) {
    row.SetText(column, std::string());
    row.RemoveAttr(column, kKeyBinding);
    if (!vars || pointAddress[0] == 0) return;
    // Object and instance come from the point and the item picks the property: for the name this
    // is {object, instance, 8193, 0, 0}.
    RegistryIdType at[5] = {pointAddress[0], pointAddress[1], item, 0, 0};
    int handle = 0;
    if (FAILED(vars->GetVarHandle(at, handle)) || handle == 0) return;
    if (keepText) {
        TqlVariant value;
        if (FAILED(vars->GetVarHandleAttribute(handle, ATTR_cvxValue, value))) return;
        row.SetText(column, plat::TrimRight(value.GetText(), plat::kPadding));
    }
    auto record = std::make_unique<tagTreeControl>();
    // The record lives on in the row after the proxy in BuildRows has gone, so it needs a
    // reference of its own.
    vars->AddRef();
    record->pVariables = vars;
    record->nHandle = handle;
    record->eAttribute = ATTR_cvxValue;
    record->bReadOnly = 0;
    record->bSubscribe = 1;
    record->bOwned = 1;
    record->nRequestedKind = 1;  // a plain edit box
    record->bOwnerStores = 1;    // NodeChanged validates and writes the text
    // The cell stores only the key that Register returns; EditCell passes it to
    // tagTreeControl::Find to get the record back.
    row.SetAttr(column, kKeyBinding, tagTreeControl::Register(std::move(record)));
    TqlVariant help;
    // The help id is optional: if it cannot be read, the cell stays bound and editable without
    // one.
    long id = 0;
    if (SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_HelpId, help)) && io::AsLong(help, id))
        row.SetAttr(column, WireNode::kAttrHelpId, static_cast<DWORD>(id));
}

// Turns a copied wiring row (line, where used, polarity) into the page's layout. Inputs become
// line, name, debounce, where used, polarity; outputs have no debounce column.
void vmDigitalIo::FillRow(WireNode& row, IKor3Variables* vars) {
    // Must equal the number of headings in the page's Layout.
    const int columns = m_layout.inputs ? 5 : 4;
    while (row.GetSize() < columns) row.Add(TqlRes<std::string>(std::string()));
    RegistryIdType address[5];
    digitalio::PointAddress(row, address);
    // Where used and polarity move right of the name (and the debounce).
    if (m_layout.inputs) {
        row.ElementAt(4) = row.ElementAt(2);
        row.ElementAt(3) = row.ElementAt(1);
    } else {
        // Polarity has to leave column 2 before where used is written there; the other way round
        // it would be lost.
        row.ElementAt(3) = row.ElementAt(2);
        row.ElementAt(2) = row.ElementAt(1);
    }
    // Column 1 held the where used cell until now, and its images must not show beside the name.
    row.RemoveAttr(1, WireNode::kAttrImage);
    row.RemoveAttr(1, WireNode::kAttrSelImage);
    // Extra rows of a point's further wires carry no name of their own.
    if (row.Text(0).empty()) {
        // The old where used text, and for inputs the old polarity in column 2, were already moved
        // right and would otherwise appear twice. For outputs column 2 is now where used, so it is
        // left alone.
        row.SetText(1, std::string());
        row.RemoveAttr(1, kKeyBinding);
        if (m_layout.inputs) {
            row.SetText(2, std::string());
            row.RemoveAttr(2, kKeyBinding);
        }
        return;
    }
    // This must follow the test for an empty text, and LineLabel still needs the old text as its
    // fallback.
    row.SetText(0, digitalio::LineLabel(row));
    BindCell(row, 1, vars, address, kName, true);
    // The debounce is stored as a whole count rather than as the decimal number shown, so its text
    // is not filled from the stored value.
    if (m_layout.inputs) BindCell(row, 2, vars, address, kDebounceTime, false);
}

// Sets up the list control and loads it; other controls return 0. The order matters at the end,
// where the old data leaves the list before new rows are built.
int vmDigitalIo::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control || controlId != kList) return 0;
    SetPublisherToCUApp(control);
    // A repeated call would otherwise leak the reference held from the previous one.
    if (m_pList) m_pList->Release();
    m_pList = QueryControl<ITreeList>(control, IID_ITreeList);
    if (!m_pList) return 0;
    CUApp* uapp = GetpUApp();
    if (FAILED(control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources))) return 0;
    if (uapp) m_pList->SetImageList(&uapp->GetStandardImageList());
    m_pList->SetOwner(_GetRegistryInterface());
    m_pList->SetColumns(m_layout.headings, m_layout.widths);
    m_pList->SetDragType(0);
    m_pList->SetPersistence(m_layout.persistence);
    // BuildRows deletes the previous rows, so the list has to let go of them first.
    m_pList->RemoveAllData();
    if (WireNode* first = BuildRows()) m_pList->LoadTree(*first);
    return 1;
}

int vmDigitalIo::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // Connect takes the input list first and the output list second; a page passes its own
        // list in its place and null in the other. The list was set by _FirstChangeMapping.
        if (AssignmentsCalcObject* calc = digitalio::AssignmentsCalcOf(GetpUApp()))
            calc->Connect(m_layout.inputs ? m_pList : nullptr, m_layout.inputs ? nullptr : m_pList);
        m_bDialogLoaded = 1;
        // Applied after Connect, so the calc object already has its list when it learns the
        // current online state.
        if (CUApp* uapp = GetpUApp()) ChangeOnlineStatus(uapp->GetOnlineStatus());
    }
    return 1;
}

int vmDigitalIo::SetSize(UINT, RECT& viewRect) {
    // A rectangle without width or height is refused and the list keeps its last size.
    if (viewRect.right == viewRect.left || viewRect.bottom == viewRect.top) return 0;
    if (IViewkit* control = GetControl(kList))
        control->SetWindowPos(0, 0, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top);
    return 1;
}

int vmDigitalIo::ChangeOnlineStatus(UINT online) {
    // Only the value 1 counts as online; any other value, such as 2, is passed on as 0.
    if (AssignmentsCalcObject* calc = digitalio::AssignmentsCalcOf(GetpUApp())) calc->SetOnlineStatus(online == 1 ? 1 : 0);
    return 1;
}

// Takes the page apart from the users of the rows down to the rows: the calc object disconnects,
// the list drops its data and is released, and only then are the rows deleted. Deleting them
// earlier would leave both with dangling pointers.
int vmDigitalIo::_CleanUpNode() {
    if (AssignmentsCalcObject* calc = digitalio::AssignmentsCalcOf(GetpUApp())) calc->Disconnect();
    m_bDialogLoaded = 0;
    if (m_pList) {
        m_pList->RemoveAllData();
        m_pList->Release();
    }
    m_pList = nullptr;
    DeleteRows();
    return 1;
}

// Edits from other controls are accepted without any action. The item id is looked up again, and
// the cast turns an unknown id or another kind of node into the "Row not found!" message.
int vmDigitalIo::NodeChanged(UINT controlId, DWORD item, UINT column, std::string& message) {
    if (controlId != kList) return 1;
    auto* row = dynamic_cast<WireNode*>(CoSvcTreeCtrl::FindNode(item));
    if (!row) {
        message = "Row not found!";
        return 0;
    }
    return EditCell(row, column, message);
}

// The name column gets the stored text without its padding. The debounce column is left empty, as
// FillRow leaves it, and so is a name that cannot be read.
void vmDigitalIo::RestoreCell(WireNode& row, UINT column, IKor3Variables* vars, int handle) {
    TqlVariant stored;
    std::string text;
    if (column == 1 && vars && SUCCEEDED(vars->GetVarHandleAttribute(handle, ATTR_cvxValue, stored)))
        text = plat::TrimRight(stored.GetText(), plat::kPadding);
    row.SetText(static_cast<int>(column), text);
    if (m_pList) m_pList->UpdateNode(&row);
}

// Reads the user name back through the variable instead of taking the typed text, so the wiring
// gets what the registry reports. An empty or unreadable name leaves the wiring's text as it was.
void vmDigitalIo::RenamePoint(WireNode& row) {
    IKor3Variables* vars = row.GetVariables();
    TqlVariant name;
    if (!vars || FAILED(vars->GetVarHandleAttribute(row.GetHandle(), ATTR_cvxUserName, name))) return;
    const std::string text = name.GetText();
    if (text.empty()) return;
    // The point of the wiring the row was copied from: same tree, same variable.
    if (WireNode* head = io::WireTree(GetpUApp(), m_layout.inputs ? 1 : 2))
        if (WireNode* point = head->FindByHandle(row.GetHandle(), 1)) point->SetText(0, text);
}

// Returns 1 when the registry took the value, otherwise 0 with a message for the user. Only cells
// that BindCell bound get past the first checks. Refused values are replaced through RestoreCell,
// so the cell does not go on showing text that was never stored.
int vmDigitalIo::EditCell(WireNode* row, UINT column, std::string& message) {
    if (!row || static_cast<int>(column) >= row->GetSize()) {
        message = "Column is out of range!";
        return 0;
    }
    const tagTreeControl* binding = tagTreeControl::Find(row->Attr(static_cast<int>(column), kKeyBinding));
    if (!binding || !binding->pVariables) {
        message = digitalio::kNotForEditing;
        return 0;
    }
    io::VariablesRef proxy(_GetRegistryInterface());
    if (!proxy.vars) {
        message = "Cannot get Kor3Variables";
        return 0;
    }
    IRegistry* reg = _GetRegistryInterface();
    const int handle = binding->nHandle;
    RegistryIdType at[5] = {};
    if (column == 1) {
        if (FAILED(proxy.vars->GetVarHandleRegAddr(handle, at, 5))) {
            message = "GetRegAddr failed for name";
            return 0;
        }
        TqlVariant value(row->Text(1));
        // Only S_OK counts as accepted, so another success code is treated as a refusal too.
        if (reg->SetAttribute(at, ATTR_cvxValue, value) != S_OK) {
            const std::string why = io::ErrorText(proxy.vars);
            message = "The name \"" + row->Text(1) + "\" was not accepted." + (why.empty() ? "" : "\n" + why);
            RestoreCell(*row, column, proxy.vars, handle);
            return 0;
        }
        RenamePoint(*row);
        return 1;
    }
    if (column == 2 && m_layout.inputs) {
        TqlVariant digits;
        long decimals = 0;
        // The number of decimals is the power of ten between the shown number and the stored
        // count, so no value can be converted without it.
        if (FAILED(proxy.vars->GetVarHandleAttribute(handle, ATTR_LSBDigits, digits)) || !io::AsLong(digits, decimals)) {
            message = "Unable to get address";
            return 0;
        }
        // The text is a number in the displayed unit; the registry keeps
        // whole counts of its last decimal place.
        const std::string text = row->Text(2);
        char* end = nullptr;
        const double shown = std::strtod(text.c_str(), &end);
        while (end && *end == ' ') ++end;
        // Spaces after the number are allowed, but other trailing text is not: "5 " passes and "5
        // ms" is refused. The isfinite test is needed because strtod also accepts words such as
        // "inf" and "nan".
        if (text.empty() || !end || *end != '\0' || !std::isfinite(shown)) {
            message = "\"" + text + "\" is not a number.";
            RestoreCell(*row, column, proxy.vars, handle);
            return 0;
        }
        // Kept exactly or refused: places past the line's decimals are not
        // rounded away in silence.
        const size_t dot = text.find('.');
        std::string places = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        // Trailing zeros and spaces do not count as places: with 2 decimals "0.500" leaves "5" and
        // is accepted, while "0.125" leaves three places and is refused. When only zeros remain,
        // npos + 1 is 0 and the whole string is erased.
        places.erase(places.find_last_not_of(" 0") + 1);
        const bool finer = static_cast<long>(places.size()) > decimals;
        // Rounding removes the binary error of the product: 0.29 with 2 decimals gives
        // 28.999999999999996, which a plain cast would store as 28 instead of 29.
        const double scaled = std::round(shown * std::pow(10.0, static_cast<double>(decimals)));
        if (FAILED(proxy.vars->GetVarHandleRegAddr(handle, at, 5))) {
            message = "GetRegAddr failed for debounce";
            return 0;
        }
        TqlVariant min, max, help;
        // Casting a double that does not fit in a long is undefined, so the range is tested first.
        // The 0 used in its place is never written, because the next condition stops before
        // SetAttribute.
        const bool inLong = scaled >= -2147483648.0 && scaled <= 2147483647.0;
        TqlVariant value(static_cast<long>(inLong ? scaled : 0));
        if (finer || !inLong || reg->SetAttribute(at, ATTR_cvxValue, value) != S_OK) {
            proxy.vars->GetVarHandleAttribute(handle, ATTR_Min, min);
            proxy.vars->GetVarHandleAttribute(handle, ATTR_Max, max);
            proxy.vars->GetVarHandleAttribute(handle, ATTR_HelpString, help);
            // A limit that cannot be read stays 0 in the message.
            long lo = 0, hi = 0;
            io::AsLong(min, lo);
            io::AsLong(max, hi);
            const double divisor = std::pow(10.0, static_cast<double>(decimals));
            char buffer[512];
            // Limits are stored counts as well, so they are divided back: with 3 decimals a
            // maximum of 20000 prints as 20.000. A long help text is cut to fit the buffer.
            std::snprintf(buffer, sizeof buffer, "%s\nRange:\tMin = %#.*f\n\tMax = %#.*f", help.GetText().c_str(),
                          static_cast<int>(decimals), lo / divisor, static_cast<int>(decimals), hi / divisor);
            message = buffer;
            if (finer) message += "\n\"" + text + "\" has more than " + std::to_string(decimals) + " decimals.";
            RestoreCell(*row, column, proxy.vars, handle);
            return 0;
        }
        // The typed text is cleared once the value is stored, which puts the cell back in the
        // state FillRow gave it.
        row->SetText(2, std::string());
        if (m_pList) m_pList->UpdateNode(row);
        return 1;
    }
    message = digitalio::kNotForEditing;
    return 0;
}

// Headings and widths need one entry for each of the five columns FillRow creates for inputs.
vmInput::vmInput(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmDigitalIo(dialogId, node, view, resources,
                  {true, digitalio::kInputGroup, {"Input Line", "Name", "Debounce (s)", "Where Used", "Polarity"},
                   {1.75f, 1.5f, 1.0f, -150.0f, 1.0f}, "Input_Window"}) {}

// Four columns, matching what FillRow creates for outputs.
vmOutput::vmOutput(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmDigitalIo(dialogId, node, view, resources,
                  {false, digitalio::kOutputGroup, {"Output Line", "Name", "Where Used", "Polarity"},
                   {1.5f, 1.5f, -150.0f, 1.0f}, "Output_Window"}) {}

// ---- nodes ----

UApp3DigitalIo::UApp3DigitalIo(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption,
                               int image, UINT dialog, bool inputs)
    : IoNode(uapp, view, resources, id, caption, image, kHelpIdBase + dialog), m_inputs(inputs) {
    if (inputs) SetViewManager(new vmInput(dialog, this, view, resources));
    else SetViewManager(new vmOutput(dialog, this, view, resources));
    _Initialize();
}

UApp3DigitalIo::~UApp3DigitalIo() = default;

// Prints the table of lines when print option bit 0x04 is set, and in either case ends with the
// base class's printing.
void UApp3DigitalIo::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (!job || !uapp || !(uapp->GetPrintOptions() & 0x04)) {
        UAppNodeBase::Print(job);
        return;
    }
    LOGFONT underlined = job->GetDefaultFont();
    underlined.lfUnderline = 1;
    job->AddLineAtCP(nullptr, 0, nullptr);
    job->AddSectionHeader(GetCaption(), nullptr, 0);
    job->PrintFooter();
    // One position per heading; the line lambda indexes this vector by cell, so no row may have
    // more cells than there are positions.
    m_columnPositions = m_inputs ? std::vector<int>{50, 200, 275, 375, 625} : std::vector<int>{50, 200, 300, 550};
    const std::vector<std::string> headings =
        m_inputs ? std::vector<std::string>{"Input Line", "Name", "Debounce", "Where used", "Polarity"}
                 : std::vector<std::string>{"Output Line", "Name", "Where used", "Polarity"};
    for (size_t i = 0; i < headings.size(); ++i) {
        if (i + 1 < headings.size()) job->AddLine(headings[i].c_str(), m_columnPositions[i], job->GetY(), &underlined);
        else job->AddLineAtCP(headings[i].c_str(), m_columnPositions[i], &underlined);
    }
    // Cells other than the last are placed at the current height, and the last one goes through
    // AddLineAtCP to finish the line. Empty cells can be skipped because each column has a fixed
    // position.
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool last = i + 1 == cells.size();
            // An empty last cell still ends the line.
            const std::string text = last && cells[i].empty() ? std::string(" ") : cells[i];
            if (text.empty()) continue;
            if (last) job->AddLineAtCP(text.c_str(), m_columnPositions[i], nullptr);
            else job->AddLine(text.c_str(), m_columnPositions[i], job->GetY(), nullptr);
        }
    };
    const int group = m_inputs ? digitalio::kInputGroup : digitalio::kOutputGroup;
    // These are the wiring's own points, not page rows, so where used and polarity are still in
    // columns 1 and 2.
    for (WireNode* point = digitalio::FirstPoint(uapp, m_inputs, group); point; point = point->Next()) {
        RegistryIdType at[5];
        digitalio::PointAddress(*point, at);
        auto value = [&](RegistryIdType item) {
            return at[0] ? plat::TrimRight(GetRegistryString(at[0], at[1], item, 0, ATTR_cvxValue, 0), plat::kPadding)
                         : std::string();
        };
        if (m_inputs) line({digitalio::LineLabel(*point), value(vmDigitalIo::kName), value(vmDigitalIo::kDebounceTime),
                            point->Text(1), point->Text(2)});
        else line({digitalio::LineLabel(*point), value(vmDigitalIo::kName), point->Text(1), point->Text(2)});
        // A child is a further wire of the same line, so its line, name and debounce cells stay
        // blank.
        for (WireNode* child = point->FirstChild(); child; child = child->Next()) {
            if (m_inputs) line({"", "", "", child->Text(1), child->Text(2)});
            else line({"", "", child->Text(1), child->Text(2)});
        }
    }
    UAppNodeBase::Print(job);
}

// Fills texts with the names of all lines of one object when the request gives no instance and a
// type from 1 to 3. Any other request goes to the base class, and one already answered is left
// untouched.
void UApp3DigitalIo::PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) {
    if (found) return;
    const Program programs[2] = {
        m_inputs ? Program{digitalio::kModuleInput, 8} : Program{digitalio::kModuleOutput, 4},
        m_inputs ? Program{digitalio::kDriveInput, 4} : Program{digitalio::kDriveOutput, 3},
    };
    const RegistryIdType placeholder = m_inputs ? digitalio::kInputInstance : digitalio::kOutputInstance;
    if (registryId && registryId[1] == 0 && type >= 1 && type <= 3) {
        for (const Program& program : programs) {
            if (static_cast<RegistryIdType>(registryId[0]) != program.object) continue;
            texts.clear();
            IRegistry* reg = _GetRegistryInterface();
            const RegistryIdType templ[5] = {program.object, placeholder, 0, 0, 0};
            for (int i = 1; i <= program.lines; ++i) {
                TqlVariant v;
                std::string value;
                if (io::ReadItem(reg, templ, static_cast<unsigned short>(i), ATTR_cvxValue, v)) value = v.GetText();
                texts.push_back(type == 1 ? value : std::to_string(i) + "\n" + value);
            }
            found = 1;
            return;
        }
    }
    UAppNodeBase::PrgGetRIDInfo(registryId, type, texts, found);
}

UApp3Input::UApp3Input(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3DigitalIo(uapp, view, resources, idInput, kCaption, 4, vmInput::kDialog, true) {}

UApp3Output::UApp3Output(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3DigitalIo(uapp, view, resources, idOutput, kCaption, 6, vmOutput::kDialog, false) {}
