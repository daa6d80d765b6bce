/*
 * Runs the selector page, where the number of select lines is chosen and the selector's wires are
 * listed. GetAttribute keeps the last count read in m_lines, and SetAttribute measures a new
 * choice against it to decide whether wires would be lost and how the wiring must follow. A change
 * goes through in a fixed order: online check, question, registry, counter, wiring, lists, and
 * m_lines last. WouldLoseWires and AnyWired look through the wiring trees for the question.
 */
#include "projmodel/io/Selector.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"

#include <algorithm>
#include "viewkit/IControlData.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace selector {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Selector", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Selector(u, v, r);
                                        }};
    return &node;
}
// Runs the registration during static initialisation, so the factory can create the node by its
// name.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace selector

vmSelector::vmSelector(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources),
      m_lists(*this, kGroup, "Selector", {"Destination", "Set From", "Polarity"}, {"Source", "Assigned to"}) {}

vmSelector::~vmSelector() = default;

int vmSelector::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    const int list = m_lists.Bind(controlId, control);
    if (list >= 0) return list;
    switch (controlId) {
    case kLines: {
        auto* data = QueryControl<IControlData>(control, IID_IControlData);
        if (!data) return 0;
        long lo = 0, hi = 0;
        io::AsLong(_GetAttribute(kLines, ATTR_Min), lo);
        io::AsLong(_GetAttribute(kLines, ATTR_Max), hi);
        // Each number is both the text and the data of its entry: bounds 1 and 4 give "1" to "4"
        // with data 1 to 4. A bound that can't be read stays 0, and the list stops at 64 entries
        // however wide the range.
        for (long n = lo; n <= hi && n - lo < 64; ++n) data->AddString(std::to_string(n), static_cast<WORD>(n));
        data->Release();
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    case kTab:
        if (auto* tab = QueryControl<ITab>(control, IID_ITab)) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            tab->LoadDialog(io::WiringLists::kTabDialog, "Assignments", 0);
            tab->Release();
        }
        return 1;
    default:
        return 0;
    }
}

int vmSelector::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId != kLines) return 0;
    value = _GetAttribute(kLines, attribute);
    long n = 0;
    // Reading the value also refreshes the count that SetAttribute compares with. It starts at 0,
    // so the value has to be read before a reduction can be recognised as one.
    if (attribute == ATTR_cvxValue && io::AsLong(value, n)) m_lines = n;
    return 1;
}

int vmSelector::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    if (controlId != kLines) return 0;
    CUApp* uapp = GetpUApp();
    // Attributes other than the value skip the online check and the question.
    if (attribute != ATTR_cvxValue) return _SetAttribute(kLines, attribute, value) ? 1 : 0;
    if (uapp && uapp->GetOnlineStatus() == 1) {
        plat::MessageBox(kOnlineMessage, {}, MB_OK);
        // Puts the stored count back in the control, which still shows the user's choice; 1 then
        // reports the change as dealt with.
        _UpdateControl(kLines);
        return 1;
    }
    long wanted = 0;
    if (!io::AsLong(value, wanted)) return 0;
    // The trees are searched only for a reduction, and the question appears only if wires would
    // go. Any answer but Yes restores the control. This has to come before the registry write,
    // while nothing has changed yet.
    if (wanted < m_lines && WouldLoseWires(wanted) &&
        plat::MessageBox(kLoseWiresQuestion, "Deleting Selector Lines", MB_YESNO | MB_ICONWARNING) != IDYES) {
        _UpdateControl(kLines);
        return 1;
    }
    // A refused write ends here, with the counter, wiring and m_lines still at the old count.
    if (!_SetAttribute(kLines, attribute, value)) return 0;
    // Derived: the description data give the selector two counts of lines,
    // the one this page sets and the one its counter makes the select lines
    // and selections for; the lines chosen here are the lines the selector
    // has, so the counter is given them too (else no line would come to
    // wire).
    if (IRegistry* reg = _GetRegistryInterface()) {
        RegistryIdType kept[5] = {kSelector, kLinesKept, 0, 0, 0};
        TqlVariant lines(static_cast<long>(wanted));
        reg->SetAttribute(kept, ATTR_cvxValue, lines);
    }
    if (ZentarWireing* wiring = io::Wiring(uapp)) {
        if (wanted < m_lines) wiring->ResyncGroup(kGroup);
        else if (wanted > m_lines) wiring->AddInstance(kSelector);
    }
    if (wanted != m_lines) m_lists.Load(true);
    // Set last, because the comparisons above need the old count.
    m_lines = wanted;
    return 1;
}

// Builds an address template from the group's own points, then looks up each instance in the
// range, `to` excluded, and stops at the first point with wires. Without a branch, a registry or a
// point that names an instance the answer is false.
bool vmSelector::AnyWired(bool destination, long from, long to) {
    WireNode* head = io::WireTree(GetpUApp(), destination ? 2 : 1);
    WireNode* branch = head ? head->FindByNodeType(kGroup, 1) : nullptr;
    if (!branch) return false;
    // A template from the first point whose address names an instance.
    RegistryIdType templ[5] = {};
    bool found = false;
    for (WireNode* p = branch->FirstChild(); p && !found; p = p->Next()) {
        IKor3Variables* vars = p->GetVariables();
        RegistryIdType at[5] = {};
        if (!vars || FAILED(vars->GetVarHandleRegAddr(p->GetHandle(), at, 5))) continue;
        for (int i = 0; i < 5 && !found; ++i)
            if (at[i] & 0x8000) {
                std::copy(at, at + 5, templ);
                // Filling the low byte turns an instance's id into the placeholder form
                // ConvertInstance takes: 0x9802 becomes 0x98FF, the value of kSelectInstance.
                templ[i] = static_cast<RegistryIdType>(at[i] | 0xFF);
                found = true;
            }
    }
    IRegistry* reg = _GetRegistryInterface();
    if (!found || !reg) return false;
    for (long n = from; n < to; ++n) {
        RegistryIdType at[5] = {};
        // An instance the registry won't convert is skipped and the search goes on.
        if (reg->ConvertInstance(templ, at, static_cast<unsigned short>(n)) != S_OK) continue;
        if (WireNode* point = head->FindByAddress(at, 1); point && point->HasWires()) return true;
    }
    return false;
}

int vmSelector::WouldLoseWires(long lines) {
    if (lines > m_lines) return 0;
    if (AnyWired(true, lines, m_lines)) return 1;
    // Select lines are destinations, one instance per line, but the selections are sources and
    // number 2^n. Going from 4 lines to 3 checks destination 3 and sources 8 to 15. The clamp to 0
    // prevents a shift by a negative count.
    const long from = 1L << std::max(0L, lines), to = 1L << std::max(0L, m_lines);
    return AnyWired(false, from, to) ? 1 : 0;
}

int vmSelector::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        m_lists.Connect();
        // SetSize does nothing until this is set. The online status is applied here as well, so
        // the page starts out matching the project's current state.
        m_bDialogLoaded = 1;
        if (CUApp* uapp = GetpUApp()) ChangeOnlineStatus(uapp->GetOnlineStatus());
    }
    return 1;
}

int vmSelector::ChangeOnlineStatus(UINT online) {
    m_lists.SetOnline(online == 1 ? 1 : 0);
    // The count can be edited at status 0 only, whereas the lists treat every status but 1 as
    // offline.
    EnableControl(kLines, online == 0 ? TRUE : FALSE);
    return 1;
}

int vmSelector::SetSize(UINT dialogId, RECT& area) {
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (dialogId == m_uiDialog) {
        if (IViewkit* tab = GetControl(kTab)) {
            RECT r{};
            tab->GetWindowRect(&r);
            // Stretches the tab from its present top left corner to 5 short of the area's right
            // and bottom edges. Areas of other dialogs go to the lists below.
            tab->SetSize(area.right - r.left - 5, area.bottom - r.top - 5);
        }
        return 1;
    }
    m_lists.Size(dialogId, area);
    return 1;
}

void vmSelector::RefreshView() { m_lists.Load(false); }

int vmSelector::_CleanUpNode() {
    m_lists.Release();
    // Makes SetSize ignore calls again until the dialog is next loaded.
    m_bDialogLoaded = 0;
    return 1;
}

UApp3Selector::UApp3Selector(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idSelector, kCaption, 30, kHelpIdBase + vmSelector::kDialog) {
    SetViewManager(new vmSelector(vmSelector::kDialog, this, view, resources));
    // Fills the display column, which the IoNode constructor leaves to the derived node.
    _Initialize();
}

UApp3Selector::~UApp3Selector() = default;
