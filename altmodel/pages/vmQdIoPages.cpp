/*
 * Drives the digital input and output pages with one body of code, taking the control ids,
 * registry addresses and texts in which they differ from a Kind table. Mapping a tree control
 * stores its pointer, and DialogLoaded then shares the trees with the connection object, which
 * knows the activated rows. The detail controls keep no value here: GetAttribute and SetAttribute
 * look up the activated row at each call and go to that row's registry item. An accepted detail
 * edit is followed by rewriting the configuration texts and then refreshing the rows, in that
 * order, while a drop writes a mapping item and refreshes everything.
 */
#include "altmodel/pages/vmQdIoPages.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"
#include "appframe/QdDefaults.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/SvcDragFormats.h"

#include <QMimeData>

namespace {

using Row = QdIoConnectionCalcObject;

// The initializers are positional and must keep the order of Kind's fields. The ids 46139 to 46147
// bound the detail controls that GetAttribute and SetAttribute answer for, and 46142 is the anchor
// that SetSize measures. Each heading needs its width at the same position in the matching list.
const vmQdIoPage::Kind kInputPage = {
    true,
    vmQdInput::kDialog,
    4456,
    "Setup/Status",
    vmQdInput::kFunctionsTree,
    vmQdInput::kLinesTree,
    {"#", "Input Function", "Configuration"},
    {"#", "Input Line", "Attached Function", "Configuration"},
    {5.0f, 1.6f, 2.0f},
    {5.0f, 1.25f, 1.5f, 2.0f},
    "Qd_Input_Functions_Drag",
    "Qd_Input_Lines_Drag",
    20638,
    0xA1FF,
    20639,
    0x99FF,
    46139,
    46147,
    46142,
    vmQdInput::kForceActive,
    vmQdInput::kForceInactive,
    "Force the Input Line Active. Not saved to NVM.",
    "Force the Input Line Inactive. Not saved to NVM.",
};

// The anchor 46148 is also the first detail id here, so GetAttribute has to single it out before
// it treats the remaining id as the active-off option. The functions tree has no configuration
// column, in step with WriteConfigurationTexts, which blanks the output functions' texts.
const vmQdIoPage::Kind kOutputPage = {
    false,
    vmQdOutput::kDialog,
    4457,
    "Setup",
    vmQdOutput::kFunctionsTree,
    vmQdOutput::kLinesTree,
    {"#", "Output Function"},
    {"#", "Output Line", "Attached Function", "Configuration"},
    {5.0f, 2.0f},
    {5.0f, 1.0f, 1.75f, 2.0f},
    "Qd_Output_Functions_Drag",
    "Qd_Output_Lines_Drag",
    20643,
    0x9BFF,
    20644,
    0x9DFF,
    46148,
    46151,
    46148,
    vmQdOutput::kForceActive,
    vmQdOutput::kForceInactive,
    "Force the Output Line Active. Not saved to NVM.",
    "Force the Output Line Inactive. Not saved to NVM.",
};

// Functions count from 0 to 31 but lines from 1 to 16, which leaves 0 free in LineMap to mean that
// a function is on no line.
constexpr int kFunctions = 32;
constexpr int kFirstLine = 1, kLastLine = 16;
constexpr UINT kDebounceTitle = 46139, kDetailEnabled = 46141, kSecondAnchor = 46143;
constexpr UINT kDebounceValueRow = 47507, kDebounceTitleRow = 47509;

// Input functions that the drives taking active-low inputs only by choice
// keep active high.
bool ActiveHighOnly(short function) { return function == 3 || function == 10 || function == 11 || function == 13; }

// Reads a key from the row's first cell. A null row or one without cells gives 0, so callers can
// pass the result of GetParent unchecked.
DWORD Key(TqlNode<>* node, DWORD key) { return node && node->GetSize() > 0 ? node->GetAt(0).GetAttribute(key) : 0; }

// Searches a sibling chain depth first, going down into each node's children before moving on to
// its next sibling. Only pointers are compared and the wanted node is not read; an empty chain
// gives false.
bool Contains(TqlNode<>* chain, const TqlNode<>* wanted) {
    for (TqlNode<>* n = chain; n; n = n->GetNext()) {
        if (n == wanted) return true;
        if (n->GetChild() && Contains(n->GetChild()->FindHead(), wanted)) return true;
    }
    return false;
}

}  // namespace

// The kind is kept by reference, so it must outlive the page; both tables are constants at
// namespace scope. The connection object is owned by the page from here on, and its class must
// match kind.inputs because _RefreshFunctionNode casts on that flag.
vmQdIoPage::vmQdIoPage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, const Kind& kind,
                       std::unique_ptr<QdIoConnectionCalcObject> connection)
    : vmQdPage(dialog, node, view, resources), m_kind(kind), m_connection(std::move(connection)) {
    if (CUApp* uapp = GetpUApp()) m_connection->SetRegistry(uapp->GetIRegistry());
    m_connection->Invoke();
    // The connection starts offline whatever the page's state; ChangeOnlineStatus passes on the
    // real one once the dialog is loaded.
    m_connection->SetOnline(0);
}

// _CleanUpNode may have released the trees already. The page's pointers are null after that, so
// its own references are not released twice.
vmQdIoPage::~vmQdIoPage() { _ReleaseTrees(); }

vmQdInput::vmQdInput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdIoPage(dialog, node, view, resources, kInputPage, std::make_unique<InputQdConnectionCalcObject>()) {}

vmQdOutput::vmQdOutput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdIoPage(dialog, node, view, resources, kOutputPage, std::make_unique<OutputQdConnectionCalcObject>()) {}

void vmQdIoPage::_ReleaseTrees() {
    // The connection object holds its own reference of each tree and drops its rows.
    m_connection->ReleaseTrees();
    // The loop runs over the addresses of the members, so that the members themselves are nulled
    // and not copies of them.
    for (ITreeList** tree : {&m_pFunctionsTree, &m_pLinesTree})
        if (*tree) {
            (*tree)->Release();
            *tree = nullptr;
        }
}

int vmQdIoPage::DisplayDialog(UINT instance) {
    const int type = GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0;
    // For a family type the dialog given to the constructor gives way to the one in the kind.
    // Without a node the type counts as 0.
    if (qd::IsFamilyType(type)) m_uiDialog = m_kind.pageDialog;
    return vmQdPage::DisplayDialog(instance);
}

// Sets up a control when it is first mapped and returns 1 if it belongs to this page. A missing
// control, an unknown id or a tree that can't be prepared gives 0.
int vmQdIoPage::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    if (controlId == kTabControl) {
        if (ITab* tab = Tab()) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            tab->LoadDialog(m_kind.tabDialog, m_kind.tabCaption, 0);
            // Gives back the reference that Tab() handed out; the page keeps no pointer to the
            // tab.
            tab->Release();
        }
        // Brings the page in step with the current online state. While the dialog is not yet
        // loaded, this only sets the connection offline.
        ChangeOnlineStatus(IsOnline());
        return 1;
    }
    if (controlId == m_kind.functionsTree || controlId == m_kind.linesTree) {
        const bool functions = controlId == m_kind.functionsTree;
        SetPublisherToCUApp(control);
        ITreeList* list = qd::TreeListOf(control);
        if (!list) return 0;
        // A reference to the member, so the lines below serve both trees. The page keeps the
        // reference it got from TreeListOf, and mapping the control again first releases the one
        // held before.
        ITreeList*& mine = functions ? m_pFunctionsTree : m_pLinesTree;
        if (mine) mine->Release();
        mine = list;
        CUApp* uapp = GetpUApp();
        if (control->SetResourceInstance(uapp ? uapp->GetResourceModule() : m_hResources) != S_OK) return 0;
        list->SetImageList(qd::StateImages());
        list->SetColumns(functions ? m_kind.functionHeadings : m_kind.lineHeadings,
                         functions ? m_kind.functionWidths : m_kind.lineWidths);
        list->SetDragType(4);
        list->AddDragFormat(4);
        list->SetPersistence(functions ? m_kind.functionSection : m_kind.lineSection);
        list->SetOwner(_GetRegistryInterface());
        return 1;
    }
    // This test must stay ahead of the range test below: 46139 and 46140 also lie within
    // firstDetail to lastDetail and would otherwise be bound like the ordinary detail controls.
    if (m_kind.inputs && (controlId == kDebounceTitle || controlId == vmQdInput::kDebounce)) {
        // The debounce time's title and, until a line is activated, line 1's value.
        _SupportPhantomControl(controlId, controlId == kDebounceTitle ? kDebounceTitleRow : kDebounceValueRow, 1);
        return 1;
    }
    if (controlId >= m_kind.firstDetail && controlId <= m_kind.lastDetail) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    return 0;
}

int vmQdIoPage::DialogLoaded(UINT dialogId) {
    vmQdPage::DialogLoaded(dialogId);
    // The texts are stored in the registry before the trees are handed over, so that they are up
    // to date by the time the connection object has trees to fill.
    WriteConfigurationTexts();
    if (m_bDialogLoaded) {
        if (m_pFunctionsTree) {
            // The connection object releases its reference separately in ReleaseTrees, so it needs
            // one besides the page's own. Without the AddRef, the two would release the same
            // reference.
            m_pFunctionsTree->AddRef();
            m_connection->SetFunctionTree(m_pFunctionsTree);
        }
        if (m_pLinesTree) {
            m_pLinesTree->AddRef();
            m_connection->SetLineTree(m_pLinesTree);
        }
    }
    _UpdateControls();
    return 1;
}

// Succeeds only if the activated row is a function. On false the number must not be used, as it
// may be unset or belong to a row of another class.
bool vmQdIoPage::_ActivatedFunction(short& number) {
    int rowClass = 0;
    return m_connection->GetActivatedItem(rowClass, number) && rowClass == Row::kFunction;
}

// The lines tree also holds DeviceNet bits and attached functions. Activating one of those gives
// false, which leaves the line's detail controls without a line.
bool vmQdIoPage::_ActivatedLine(short& number) {
    int rowClass = 0;
    return m_connection->GetActivatedLineItem(rowClass, number) && rowClass == Row::kLine;
}

HRESULT vmQdIoPage::_FunctionItem(short n, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value) {
    return qd::GetInstanceAttribute(_GetRegistryInterface(), {m_kind.functionObject, m_kind.functionInstance, item},
                                    static_cast<unsigned short>(n), attribute, value);
}

HRESULT vmQdIoPage::_LineItem(short n, RegistryIdType item, AttributeIdEnum attribute, TqlVariant& value) {
    return qd::GetInstanceAttribute(_GetRegistryInterface(), {m_kind.lineObject, m_kind.lineInstance, item},
                                    static_cast<unsigned short>(n), attribute, value);
}

// The result tells whether the item could be read and the parameter carries its state, so callers
// can tell a cleared flag from an unreadable one. On failure the parameter keeps its old value.
bool vmQdIoPage::_LineFlag(short n, RegistryIdType item, bool& set) {
    TqlVariant v;
    if (_LineItem(n, item, ATTR_cvxValue, v) != S_OK) return false;
    set = static_cast<int>(v) != 0;
    return true;
}

void vmQdIoPage::_WriteFunction(short n, RegistryIdType item, int value) {
    TqlVariant v(value);
    qd::SetInstanceAttribute(_GetRegistryInterface(), {m_kind.functionObject, m_kind.functionInstance, item},
                             static_cast<unsigned short>(n), ATTR_cvxValue, v);
}

// Stores the value in the registry first and then, for a direct write while online, sends it to
// the drive as well. The registry value stays in place even if the drive refuses. If the address
// can't be converted, nothing is written at all.
void vmQdIoPage::_WriteLine(short n, RegistryIdType item, int value, bool direct) {
    IRegistry* reg = _GetRegistryInterface();
    RegistryIdType address[5] = {};
    if (!qd::ConvertedAddress(reg, {m_kind.lineObject, m_kind.lineInstance, item}, static_cast<unsigned short>(n),
                              address))
        return;
    TqlVariant v(value);
    reg->SetAttribute(address, ATTR_cvxValue, v);
    if (!direct || !IsOnline()) return;
    TqlVariant d(value);
    const HRESULT r = reg->WriteDirect(address, d, 1);
    if (r == S_OK) return;
    // The box shows the forcing; a drive that did not take it must be told.
    tqlTraceDlg::PostMsg("[vmQdIoPage] forcing write of line %d refused (0x%08x)", n, static_cast<unsigned>(r));
    plat::MessageBoxRequest box;
    box.text = "The drive did not take the forcing of line " + std::to_string(n) + ".";
    box.type = MB_OK | MB_ICONWARNING;
    plat::PostMessageBox(box);
}

// Builds a comma-separated text for each function and line and stores it under KeyData. An input
// line with ForceEnable and Force set and a nonzero debounce time gets "Force On, Debounce: "
// followed by the time as the registry formats it. Items that can't be addressed, or whose first
// flag can't be read, keep their previous text.
void vmQdIoPage::WriteConfigurationTexts() {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return;
    // Forcing appears in the texts only while online, so they have to be rewritten whenever the
    // online state changes.
    const bool online = IsOnline() != 0;
    auto write = [&](RegistryIdType object, RegistryIdType instance, int n, const std::string& text) {
        TqlVariant v(text.c_str());
        qd::SetInstanceAttribute(reg, {object, instance, KeyData}, static_cast<unsigned short>(n), ATTR_cvxValue, v);
    };
    auto append = [](std::string& text, const std::string& part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    for (int f = 0; f < kFunctions; ++f) {
        RegistryIdType address[5] = {};
        if (!qd::ConvertedAddress(reg, {m_kind.functionObject, m_kind.functionInstance, KeyData},
                                  static_cast<unsigned short>(f), address))
            continue;
        if (!m_kind.inputs) {
            TqlVariant old;
            // Output functions have no options to describe. Their text is blanked, but only where
            // the registry already answers for it.
            if (reg->GetAttribute(address, ATTR_cvxValue, old) == S_OK) write(m_kind.functionObject, m_kind.functionInstance, f, "");
            continue;
        }
        TqlVariant v;
        // An unreadable ActiveOff skips the function, while an unreadable AlwaysActive merely
        // leaves its part out. With both set the text is "Active Off, Always Active".
        if (_FunctionItem(static_cast<short>(f), ActiveOff, ATTR_cvxValue, v) != S_OK) continue;
        std::string text = static_cast<int>(v) ? "Active Off" : "";
        if (_FunctionItem(static_cast<short>(f), AlwaysActive, ATTR_cvxValue, v) == S_OK && static_cast<int>(v))
            append(text, "Always Active");
        write(m_kind.functionObject, m_kind.functionInstance, f, text);
    }
    for (int n = kFirstLine; n <= kLastLine; ++n) {
        const auto line = static_cast<short>(n);
        RegistryIdType address[5] = {};
        if (!qd::ConvertedAddress(reg, {m_kind.lineObject, m_kind.lineInstance, KeyData}, static_cast<unsigned short>(n),
                                  address))
            continue;
        std::string text;
        if (online) {
            bool forced = false, on = false;
            if (!_LineFlag(line, ForceEnable, forced)) continue;
            // Once ForceEnable is set, a Force item that is 0 or can't be read is shown as "Force
            // Off".
            if (forced) text = _LineFlag(line, Force, on) && on ? "Force On" : "Force Off";
        }
        TqlVariant v;
        if (m_kind.inputs) {
            TqlVariant shown;
            // The numeric value decides whether the debounce time is mentioned, and 0 leaves it
            // out. The wording comes from a second read of the same item as a string.
            if (_LineItem(line, DebounceTime, ATTR_cvxValue, v) == S_OK && static_cast<int>(v) &&
                _LineItem(line, DebounceTime, ATTR_cvxValueString, shown) == S_OK)
                append(text, "Debounce: " + shown.GetText());
        } else if (_LineItem(line, ActiveOff, ATTR_cvxValue, v) == S_OK && static_cast<int>(v)) {
            append(text, "Active Off");
        }
        // Written even when no option applies, so that a text from an earlier state is cleared.
        write(m_kind.lineObject, m_kind.lineInstance, n, text);
    }
}

// True only for an indexer type while the defaults do not allow active-low inputs. A page without
// a node is tested as type 0.
bool vmQdIoPage::_ActiveLowRestricted() {
    if (QdDefaults().GetAllowActiveLowInputs()) return false;
    return qd::IsIndexerType(GetUappNode() ? qd::RegistryType(*GetUappNode()) : 0);
}

// Enables the detail controls from the rows activated in the two trees. On the input page the
// function options and the line options are independent, so either group can be usable alone.
int vmQdIoPage::_UpdateControls() {
    const BOOL online = IsOnline() ? TRUE : FALSE;
    short function = 0, line = 0;
    const BOOL lineOn = _ActivatedLine(line) ? TRUE : FALSE;
    if (m_kind.inputs) {
        const BOOL functionOn = _ActivatedFunction(function) ? TRUE : FALSE;
        // On a restricted drive, activating function 10 disables the active-off option but leaves
        // always-active usable; function 9 gets both.
        EnableControl(vmQdInput::kActiveOff, functionOn && !(_ActiveLowRestricted() && ActiveHighOnly(function)));
        EnableControl(vmQdInput::kAlwaysActive, functionOn);
        for (UINT id : {kDebounceTitle, vmQdInput::kDebounce, kDetailEnabled}) EnableControl(id, lineOn);
    } else {
        EnableControl(vmQdOutput::kActiveOff, lineOn);
    }
    // Forcing needs an activated line and a connection, since it is meant to reach the drive at
    // once.
    EnableControl(m_kind.forceActive, lineOn && online);
    EnableControl(m_kind.forceInactive, lineOn && online);
    return 1;
}

// Answers for the detail controls from whichever row is activated at the time of the call. Ids
// outside the detail range return 0.
int vmQdIoPage::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId < m_kind.firstDetail || controlId > m_kind.lastDetail) return 0;
    short line = 0, function = 0;
    if (controlId == m_kind.forceActive || controlId == m_kind.forceInactive) {
        const bool active = controlId == m_kind.forceActive;
        switch (attribute) {
        case ATTR_AtomicDataType: value = qd::kBooleanDataType; break;
        case ATTR_HelpString: value = active ? m_kind.forceActiveHelp : m_kind.forceInactiveHelp; break;
        case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + controlId); break;
        // A box is checked only if forcing is enabled and the forced state is its own. With
        // ForceEnable 1 and Force 0 the inactive box reads 1 and the active box 0; with
        // ForceEnable 0, or no activated line, both read 0.
        case ATTR_cvxValue: {
            bool forced = false, on = false;
            const bool shown = _ActivatedLine(line) && _LineFlag(line, ForceEnable, forced) && forced &&
                               _LineFlag(line, Force, on) && on == active;
            value = shown ? 1 : 0;
            break;
        }
        default: _LineItem(1, ForceEnable, attribute, value); break;
        }
        return 1;
    }
    if (m_kind.inputs) {
        switch (controlId) {
        case kDebounceTitle:
        case kDetailEnabled: return 1;
        // Layout anchors have no value to give. Only a request for their help id is turned down.
        case 46142:
        case kSecondAnchor: return attribute == ATTR_HelpId ? 0 : 1;
        case vmQdInput::kDebounce:
            // The preset 0 is what the control gets when no line is activated or the read leaves
            // the value alone.
            value = 0;
            if (_ActivatedLine(line)) _LineItem(line, DebounceTime, attribute, value);
            else if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
            return 1;
        case vmQdInput::kActiveOff:
        case vmQdInput::kAlwaysActive:
            value = 0;
            // Both options take their attributes from the activated function. Without one, only
            // the help id is filled in and everything else reads 0.
            if (_ActivatedFunction(function))
                _FunctionItem(function, controlId == vmQdInput::kActiveOff ? ActiveOff : AlwaysActive, attribute, value);
            else if (attribute == ATTR_HelpId) value = static_cast<unsigned long>(qd::kControlHelpBase + controlId);
            return 1;
        default: return 1;
        }
    }
    if (controlId == m_kind.anchor) return attribute == ATTR_HelpId ? 0 : 1;
    // The output line's active-off option.
    if (attribute == ATTR_AtomicDataType) value = qd::kBooleanDataType;
    else if (attribute == ATTR_cvxValue) {
        value = 0;
        if (_ActivatedLine(line)) _LineItem(line, ActiveOff, ATTR_cvxValue, value);
    } else {
        _LineItem(1, ActiveOff, attribute, value);
    }
    return 1;
}

// Turns the two boxes into the pair Force and ForceEnable, writing Force first so that the wanted
// state is in place before forcing is switched on. Checking the active box writes 1 and 1,
// checking the inactive box 0 and 1, and unchecking either one 0 and 0.
void vmQdIoPage::_Force(UINT controlId, bool on) {
    short line = 0;
    if (!_ActivatedLine(line)) return;
    if (controlId == m_kind.forceActive) {
        _WriteLine(line, Force, on ? 1 : 0, true);
        _WriteLine(line, ForceEnable, on ? 1 : 0, true);
        // The two boxes exclude each other, as one Force item holds the state for both.
        SetChecked(m_kind.forceInactive, FALSE);
    } else {
        _WriteLine(line, Force, 0, true);
        _WriteLine(line, ForceEnable, on ? 1 : 0, true);
        SetChecked(m_kind.forceActive, FALSE);
    }
}

void vmQdIoPage::_RefreshFunctionNode() {
    // The cast relies on the constructors pairing the input kind with an
    // InputQdConnectionCalcObject. Output functions carry no text, so there is nothing to refresh
    // for them.
    if (m_kind.inputs) static_cast<InputQdConnectionCalcObject&>(*m_connection).RefreshFunctionKeyData();
}

void vmQdIoPage::_RefreshLineNode() { m_connection->RefreshLineKeyData(); }

// Writes a detail control's value to the activated row's item, then rewrites the texts and
// refreshes the rows that show them; refreshing first would pick up the old texts. Attributes
// other than the value, and edits without a matching activated row, return 1 and change nothing.
int vmQdIoPage::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId < m_kind.firstDetail || controlId > m_kind.lastDetail) return 0;
    if (attribute != ATTR_cvxValue) return 1;
    short line = 0, function = 0;
    const int v = static_cast<int>(value);
    if (controlId == m_kind.forceActive || controlId == m_kind.forceInactive) {
        if (!_ActivatedLine(line)) return 1;
        _Force(controlId, v != 0);
        WriteConfigurationTexts();
        _RefreshLineNode();
    } else if (m_kind.inputs && controlId == vmQdInput::kDebounce) {
        if (!_ActivatedLine(line)) return 1;
        // The variant is passed on as it came, not as the int used for the flags.
        qd::SetInstanceAttribute(_GetRegistryInterface(), {m_kind.lineObject, m_kind.lineInstance, DebounceTime},
                                 static_cast<unsigned short>(line), ATTR_cvxValue, value);
        WriteConfigurationTexts();
        _RefreshLineNode();
    } else if (m_kind.inputs && (controlId == vmQdInput::kActiveOff || controlId == vmQdInput::kAlwaysActive)) {
        if (!_ActivatedFunction(function)) return 1;
        _WriteFunction(function, controlId == vmQdInput::kActiveOff ? ActiveOff : AlwaysActive, v);
        WriteConfigurationTexts();
        _RefreshFunctionNode();
    } else if (!m_kind.inputs && controlId == vmQdOutput::kActiveOff) {
        if (!_ActivatedLine(line)) return 1;
        // Unlike forcing, the active-off option goes to the registry only, even while online.
        _WriteLine(line, ActiveOff, v, false);
        WriteConfigurationTexts();
        _RefreshLineNode();
    }
    return 1;
}

// Binds the controls again because the same control stands for another line or function after a
// new activation. Ids without a control are skipped.
void vmQdIoPage::_Rebind(std::initializer_list<UINT> ids) {
    for (UINT id : ids)
        if (IViewkit* c = GetControl(id)) SetPublisherToCUApp(c, ATTR_cvxValue);
}

int vmQdIoPage::LeftClick(UINT controlId, DWORD) {
    if (controlId != m_kind.functionsTree && controlId != m_kind.linesTree) return 1;
    if (controlId == m_kind.linesTree) {
        if (m_kind.inputs) _Rebind({vmQdInput::kDebounce, m_kind.forceActive, m_kind.forceInactive});
        else _Rebind({vmQdOutput::kActiveOff, m_kind.forceActive, m_kind.forceInactive});
        _UpdateControls();
    }
    // Reached for a click in either tree, so on the input page a click on a line rebinds the
    // function options too.
    if (m_kind.inputs) _Rebind({vmQdInput::kActiveOff, vmQdInput::kAlwaysActive});
    _UpdateControls();
    return 1;
}

int vmQdIoPage::Expand(UINT controlId, DWORD) {
    if (controlId == m_kind.linesTree) m_connection->RefreshAll();
    return 1;
}

TqlNode<>* vmQdIoPage::_DraggedFunction(const QMimeData* data) {
    // Made in this process for this document (a node value of another
    // process or project names nothing here).
    if (!data || !SvcIsDragOfDocument(*data, _GetRegistryInterface())) return nullptr;
    const std::optional<uint32_t> value = SvcDragValue(*data, kSvcFormatNode);
    if (!value) return nullptr;
    TqlNode<>* node = CoSvcTreeCtrl::FindNode(*value);
    if (!node || Key(node, Row::kKeyClass) != Row::kFunction) return nullptr;
    // Function rows also sit below lines and bits, so both sets of rows are searched. A function
    // row that belongs to another page fails here.
    if (!Contains(m_connection->GetFunctionRows(), node) && !Contains(m_connection->GetLineRows(), node)) return nullptr;
    return node;
}

// Uses the same test of the dragged row as DropDrag. The row under the pointer is not examined
// until the drop.
int vmQdIoPage::TestDrag(DWORD, UINT controlId, const QMimeData* data) {
    if (controlId != m_kind.functionsTree && controlId != m_kind.linesTree) return 0;
    return _DraggedFunction(data) ? 1 : 0;
}

// Moves a function by writing its LineMap or DeviceNetLineMap item and then refreshing the rows.
// Returns 1 if the drop was taken, even when nothing had to change, and 0 if it was refused.
int vmQdIoPage::DropDrag(DWORD item, UINT controlId, const QMimeData* data) {
    TqlNode<>* target = CoSvcTreeCtrl::FindNode(item);
    if (controlId != m_kind.functionsTree && controlId != m_kind.linesTree) return 0;
    TqlNode<>* dragged = _DraggedFunction(data);
    if (!dragged) return 0;
    const auto function = static_cast<short>(Key(dragged, Row::kKeyNumber));
    RegistryIdType address[5] = {};
    // The converted address itself is not used; the call only checks that the function can be
    // addressed before a mapping is written.
    if (!qd::ConvertedAddress(_GetRegistryInterface(), {m_kind.functionObject, m_kind.functionInstance, 0},
                              static_cast<unsigned short>(function), address))
        return 0;
    if (controlId == m_kind.functionsTree) {
        // Back onto the functions tree: the function leaves its line or bit.
        TqlNode<>* parent = dragged->GetParent();
        // A function without a parent row is on no line or bit, so dropping it on the functions
        // tree leaves the registry untouched.
        if (!parent) return 1;
        const DWORD from = Key(parent, Row::kKeyClass);
        // The parent's class tells which of the two maps to clear; the other map is left as it is.
        if (from == Row::kLine) _WriteFunction(function, LineMap, 0);
        else if (from == Row::kDeviceNetBit) _WriteFunction(function, DeviceNetLineMap, 0);
        else return 1;
    } else {
        if (!target) return 0;
        // A drop on a function that is already attached counts as a drop on the line or bit above
        // it.
        if (Key(target, Row::kKeyClass) == Row::kFunction) target = target->GetParent();
        const DWORD to = Key(target, Row::kKeyClass);
        const auto number = static_cast<int>(Key(target, Row::kKeyNumber));
        // A line's number is stored as it is, but a bit's is stored one higher, because 0 means
        // unmapped: bit 0 is written as 1 and bit 5 as 6.
        if (to == Row::kLine) _WriteFunction(function, LineMap, number);
        else if (to == Row::kDeviceNetBit) _WriteFunction(function, DeviceNetLineMap, number + 1);
        else return 0;
    }
    if (m_pLinesTree) {
        // As in DialogLoaded, the connection object is handed a reference of its own.
        m_pLinesTree->AddRef();
        m_connection->SetLineTree(m_pLinesTree);
    }
    m_connection->RefreshAll();
    return 1;
}

// Until the dialog is loaded the connection is held offline. Afterwards the texts and the enabled
// controls are both redone, because forcing is shown and offered only while online.
int vmQdIoPage::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) {
        m_connection->SetOnline(0);
        return 0;
    }
    m_connection->SetOnline(online ? 1 : 0);
    WriteConfigurationTexts();
    _UpdateControls();
    return GetControl(kTabControl) ? 1 : 0;
}

// The connection goes offline and the trees are let go before the base class cleans up the page.
int vmQdIoPage::_CleanUpNode() {
    m_connection->SetOnline(0);
    _ReleaseTrees();
    return vmQdPage::_CleanUpNode();
}

// Lays out only the tab's dialog; the page's own dialog is left to the base class. An empty
// rectangle or a dialog that is not loaded returns 0 without touching any control.
int vmQdIoPage::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) return vmQdPage::SetSize(dialogId, rect);
    if (dialogId != m_kind.tabDialog) return 1;
    IViewkit* functions = GetControl(m_kind.functionsTree);
    IViewkit* lines = GetControl(m_kind.linesTree);
    IViewkit* anchor = GetControl(m_kind.anchor);
    RECT f{}, l{}, a{};
    if (!functions || !lines || !anchor || FAILED(functions->GetWindowRect(&f)) || FAILED(lines->GetWindowRect(&l)) ||
        FAILED(anchor->GetWindowRect(&a)))
        return 1;
    // The trees end 5 pixels above the detail row, which keeps its place in
    // the template; the lines tree takes the width the view gives.
    const long bottom = a.top - 5;
    // Each tree is resized only if some height is left, and the lines tree only if some width is
    // left too. With the anchor at 400 and a tree top at 40 the height is 395 - 40 = 355; a right
    // edge of 600 and a left edge of 250 give a width of 345.
    if (bottom > f.top) functions->SetSize(static_cast<int>(f.right - f.left), static_cast<int>(bottom - f.top));
    if (bottom > l.top && rect.right - 5 > l.left)
        lines->SetSize(static_cast<int>(rect.right - 5 - l.left), static_cast<int>(bottom - l.top));
    return 1;
}
