/*
 * Registers two tree nodes and implements their pages, one for e-mail instances and one for the
 * HTTP settings. On the e-mail page the registry is the source of truth: the sheet's tabs are
 * rebuilt from the instances found there, and each tab carries its instance number as reference. A
 * click on the sheet adds, deletes or selects, changes the current instance and then binds the
 * five edit controls to it. The sheet pointer is obtained when the sheet control is first mapped
 * and is released on clean-up. Both pages do their remaining set-up once their dialog has loaded.
 */
#include "projmodel/fieldbus/UApp3EthernetEmail.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/FieldbusLayout.h"
#include "projmodel/fieldbus/FieldbusNode.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "viewkit/ISheet.h"
#include "viewkit/IViewkit.h"


#include <algorithm>
#include <cstdio>
#include <vector>

namespace ethernet_mail {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped email{"UApp3EthernetEmail", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                             return new UApp3EthernetEmail(u, v, r);
                                         }};
    static UAppNodeFactory::Scoped html{"UApp3EthernetHtml", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3EthernetHtml(u, v, r);
                                        }};
    // One pointer is enough for the caller, because the call has already constructed both statics.
    return &html;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

// The five instance controls and the control-table entries they are bound through.
struct EmailField {
    UINT control, source;
};
// Showing, binding and unbinding all loop over this table, so a control added here takes part in
// all three.
constexpr EmailField kEmailFields[] = {{vmEthernetEmail::kRelayHost, 40908},
                             {vmEthernetEmail::kAddress, 40894},
                             {vmEthernetEmail::kReply, 40896},
                             {vmEthernetEmail::kSubject, 40900},
                             {vmEthernetEmail::kMessage, 40898}};

int EmailRegistryType(IRegistry* reg) {
    RegTypeEnum t{};
    // Gives 0 when there is no registry or its type cannot be read.
    return reg && SUCCEEDED(reg->GetCurrentRegistryType(t)) ? static_cast<int>(t) : 0;
}

}  // namespace ethernet_mail

using namespace ethernet_mail;

// ---- nodes ----

UApp3EthernetEmail::UApp3EthernetEmail(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idEthernet);
    SetViewManager(new vmEthernetEmail(this, view, resources));
    _Initialize();
}

int UApp3EthernetEmail::_Initialize() {
    fieldbus::SetUpNodeItem(*this, fieldbus::NodeCaption(*this, kCaption, "Ethernet eMail"), kImage, kDialog);
    return 1;
}

UINT UApp3EthernetHtml::DialogFor(int type) {
    return type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB ? kDialogVyxP : kDialog;
}

UApp3EthernetHtml::UApp3EthernetHtml(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idEthernet);
    // The view manager gets its dialog here and _Initialize works it out again for the tree item;
    // both must come from the same registry type, or the item and the page would name different
    // dialogs.
    SetViewManager(new vmEthernetHtml(this, view, resources, DialogFor(EmailRegistryType(_GetRegistryInterface()))));
    _Initialize();
}

int UApp3EthernetHtml::_Initialize() {
    fieldbus::SetUpNodeItem(*this, fieldbus::NodeCaption(*this, kCaption, "Ethernet HTML"), kImage,
                            DialogFor(EmailRegistryType(_GetRegistryInterface())));
    return 1;
}

// ---- the e-mail page ----

vmEthernetEmail::vmEthernetEmail(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(UApp3EthernetEmail::kDialog, node, view, resources) {}

// The override in this class is the one that runs during destruction, and it gives back the sheet
// reference.
vmEthernetEmail::~vmEthernetEmail() { _CleanUpNode(); }

int vmEthernetEmail::_CleanUpNode() {
    if (m_pSheet) m_pSheet->Release();
    // Clearing the pointer lets clean-up run more than once without a second Release.
    m_pSheet = nullptr;
    // SetSize does nothing from here until DialogLoaded sets the flag again.
    m_bDialogLoaded = 0;
    return 1;
}

int vmEthernetEmail::PageCount() const {
    int pages = 0;
    // A missing sheet and a failed count both read as no pages, which hides the instance controls
    // when the dialog loads.
    if (!m_pSheet || FAILED(m_pSheet->GetPageCount(&pages))) return 0;
    return pages;
}

void vmEthernetEmail::FillSheet() {
    if (!m_pSheet) return;
    // The tabs are rebuilt from nothing, so deleted instances vanish and no tab appears twice.
    m_pSheet->RemoveAllPages();
    const std::vector<int> instances = ethernet::Instances(_GetRegistryInterface(), ethernet::kEmail,
                                                           ethernet::kEmailInstance, ethernet::kEmailAddress);
    for (int i : instances) {
        char text[32];
        std::snprintf(text, sizeof text, "Email #%d", i);
        // The instance number is the page reference that comes back in LeftClick, so gaps in the
        // numbering do no harm.
        m_pSheet->LoadPage(text, static_cast<UINT>(i));
    }
    // The selection is kept while its instance exists, otherwise the first one takes over: with
    // instances 2 and 5, a current 3 becomes 2. An empty list gives 0.
    if (std::find(instances.begin(), instances.end(), m_nCurrent) == instances.end())
        m_nCurrent = static_cast<unsigned short>(instances.empty() ? 0 : instances.front());
    m_pSheet->SelectPageByReference(m_nCurrent);
}

void vmEthernetEmail::ShowInstanceControls(BOOL show) {
    for (const EmailField& f : kEmailFields) ShowControl(f.control, show);
}

int vmEthernetEmail::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (id == kSheet) {
        // The reference from an earlier mapping is released before the pointer is overwritten.
        if (m_pSheet) m_pSheet->Release();
        m_pSheet = fieldbus::QueryControl<ISheet>(control, IID_ISheet);
        FillSheet();
        SetPublisherToCUApp(control);
        return 1;
    }
    // The range test relies on the five field ids being consecutive, from kRelayHost 44398 to
    // kReply 44402; a field numbered outside it would need its own test.
    if ((id >= kRelayHost && id <= kReply) || id == kFrame) return 1;
    return 0;
}

int vmEthernetEmail::_UpdateControls() {
    // Binds each field that exists on the dialog to the current instance, so this must run after
    // every change of m_nCurrent.
    for (const EmailField& f : kEmailFields)
        if (GetControl(f.control)) _SupportPhantomControl(f.control, f.source, m_nCurrent);
    return 1;
}

int vmEthernetEmail::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // With no instance there is nothing to edit, so the fields start hidden.
        ShowInstanceControls(PageCount() > 0 ? TRUE : FALSE);
        _UpdateControls();
        m_bDialogLoaded = 1;
    }
    return 1;
}

int vmEthernetEmail::LeftClick(UINT id, DWORD reference) {
    if (id != kSheet) return 0;
    // As a signed number the reference tells commands from tabs: -1 adds, -2 deletes, and 0 or
    // more is the instance number of the clicked tab.
    const int ref = static_cast<int>(reference);
    CUApp* uapp = GetpUApp();
    if (ref == -1) {
        const int n = ethernet::AddInstance(uapp, ethernet::kEmail, ethernet::kEmailInstance, "Email");
        // A refused add returns -1 and leaves the selection and the tabs unchanged.
        if (n >= 0) {
            // The new number is made current before the refill, so FillSheet finds it in the list
            // and selects its tab.
            m_nCurrent = static_cast<unsigned short>(n);
            FillSheet();
            ShowInstanceControls(TRUE);
        }
    } else if (ref == -2) {
        if (PageCount() == 0) return 1;
        const int n = m_nCurrent;
        // Unbound first, so that no control reads the instance while it goes.
        for (const EmailField& f : kEmailFields)
            if (IViewkit* c = GetControl(f.control)) SetPublisherToCUApp(c, ATTR_cvxValue);
        if (!ethernet::DeleteInstance(uapp, ethernet::kEmail, ethernet::kEmailInstance, n, "Email")) {
            // The instance is still there after a No or a refusal, so the fields unbound above are
            // bound to it again.
            _UpdateControls();
            return 1;
        }
        // The first instance left becomes current (the numbers are not
        // renumbered, so instance 0 may be the one just deleted).
        m_nCurrent = 0;
        // Replaces the 0 set above with the first remaining number when instance 0 does not exist.
        FillSheet();
        if (PageCount() == 0) {
            // Returns without rebinding, since no instance is left to bind the fields to.
            ShowInstanceControls(FALSE);
            return 1;
        }
        ShowInstanceControls(TRUE);
    } else if (ref >= 0) {
        m_nCurrent = static_cast<unsigned short>(ref);
    }
    _UpdateControls();
    return 1;
}

int vmEthernetEmail::SetSize(UINT dialogId, RECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Sizes that arrive before the dialog has loaded, or for another dialog, are left alone.
    if (dialogId != m_uiDialog || w <= 0 || h <= 0 || !m_bDialogLoaded) return 0;
    auto place = [&](UINT id) { return fieldbus::PlaceOf(GetControl(id), m_pSoftView); };
    // These fields stretch to 10 short of the right edge: at width 400, a field starting at 120
    // becomes 270 wide. The relay host is not in the list and keeps its size.
    for (UINT id : {kAddress, kReply, kSubject, kMessage}) {
        const RECT r = place(id);
        if (IViewkit* c = GetControl(id)) c->SetWindowPos(r.left, r.top, std::max(0, w - 10 - static_cast<int>(r.left)), r.bottom - r.top);
    }
    RECT sheet = place(kSheet);
    const int sheetHeight = sheet.bottom - sheet.top;
    // The sheet keeps its height and sits 5 above the bottom: with a height of 300 and a sheet of
    // 40, its top is 255.
    const int sheetTop = std::max(0, h - 5 - sheetHeight);
    if (IViewkit* c = GetControl(kSheet)) c->SetWindowPos(sheet.left, sheetTop, std::max(0, w - 10 - static_cast<int>(sheet.left)), sheetHeight);
    // The frame is placed last because it fills the space down to the sheet's new top; starting at
    // 10 with the sheet at 255, it is 245 high.
    const RECT frame = place(kFrame);
    if (IViewkit* c = GetControl(kFrame))
        c->SetWindowPos(frame.left, frame.top, std::max(0, w - 5 - static_cast<int>(frame.left)),
                        std::max(0, sheetTop - static_cast<int>(frame.top)));
    return 1;
}

// ---- the HTML page ----

vmEthernetHtml::vmEthernetHtml(UAppNodeBase* node, CSoftView* view, HINSTANCE resources, UINT dialog)
    : BaseViewManager(dialog, node, view, resources) {}

int vmEthernetHtml::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    if (dialogId == m_uiDialog) {
        // The page takes over the project's present online status on loading, or 0 when there is
        // no project.
        ChangeOnlineStatus(GetpUApp() ? GetpUApp()->GetOnlineStatus() : 0);
        m_bDialogLoaded = 1;
    }
    return 1;
}
