/*
 * Gives the drive pages their common behaviour, driven by the lists that Controls() and Tabs()
 * return. Attribute calls look the control up with Find and branch on its kind, and a handled
 * write ends in _UpdateControls so that a derived page can refresh what depends on it.
 * SupportControl adds a poll subscription for each live reading, which _CleanUpNode ends.
 * m_bDialogLoaded gates sizing and online changes.
 */
#include "altmodel/pages/vmQdPage.h"

#include "altmodel/pages/QdPageSupport.h"
#include "corelib/IPublisherHold.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace {

constexpr unsigned long kTextStringType = 8;

// Captions are constant text, so no registry is needed. A null text or tooltip is answered as an
// empty string, and an attribute not listed leaves value as it was.
void AnswerCaption(const qd::PageControl& c, AttributeIdEnum attribute, TqlVariant& value) {
    switch (attribute) {
    case ATTR_AtomicDataType: value = kTextStringType; break;
    case ATTR_Min:
    case ATTR_LSBDigits: value = 0; break;
    case ATTR_Max: value = 100; break;
    case ATTR_HelpString: value = c.tooltip ? c.tooltip : ""; break;
    case ATTR_cvxValue: value = c.text ? c.text : ""; break;
    case ATTR_HelpId: value = static_cast<unsigned long>(qd::kControlHelpBase + c.id); break;
    default: break;
    }
}

}  // namespace

vmQdPage::vmQdPage(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialog, node, view, resources) {}

// Destroying m_readingPolls clears it, so the subscriptions end even if _CleanUpNode was not
// called.
vmQdPage::~vmQdPage() = default;

const std::vector<qd::PageControl>& vmQdPage::Controls() const {
    // Static because the method returns a reference, which must outlive the call.
    static const std::vector<qd::PageControl> none;
    return none;
}

const std::vector<qd::PageTab>& vmQdPage::Tabs() const {
    static const std::vector<qd::PageTab> none;
    return none;
}

int vmQdPage::IsOnline() const {
    CUApp* uapp = GetpUApp();
    return uapp && uapp->GetOnlineStatus() ? 1 : 0;
}

const qd::PageControl* vmQdPage::Find(UINT controlId) const {
    // The first match wins if an id is listed twice. The pointer refers into the page's own list,
    // so it is valid only as long as that list.
    for (const qd::PageControl& c : Controls())
        if (c.id == controlId) return &c;
    return nullptr;
}

int vmQdPage::ParameterValue(RegistryIdType object, RegistryIdType parameter) const {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return 0;
    RegistryIdType address[5] = {object, parameter, 0, 0, 0};
    TqlVariant v;
    // Any result but S_OK gives 0, so a caller cannot tell an unreadable parameter from one that
    // is zero.
    if (reg->GetAttribute(address, ATTR_cvxValue, v) != S_OK) return 0;
    return static_cast<int>(v);
}

ITab* vmQdPage::Tab() const {
    IViewkit* control = GetControl(kTabControl);
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_ITab, &found)) || !found) return nullptr;
    return static_cast<ITab*>(found);
}

void vmQdPage::EnableRange(UINT first, UINT last, BOOL enable) {
    for (UINT id = first; id <= last; ++id) EnableControl(id, enable);
}

int vmQdPage::SupportControl(IViewkit* control) {
    const int bound = BaseViewManager::SupportControl(control);
    int id = 0;
    if (!control || FAILED(control->GetControlId(&id))) return bound;
    // The parameter the control shows: its own row, or the row it borrows.
    const qd::PageControl* own = Find(static_cast<UINT>(id));
    // A phantom is looked up by the row and instance it borrows; any other control, listed or not,
    // by its own id and the page's instance.
    const bool phantom = own && own->kind == qd::PageControl::Phantom;
    const SvcDbItemStruct* record = _LookupControl(phantom ? own->row : static_cast<UINT>(id));
    RegistryIdType address[5] = {};
    if (record && record->attribute == ATTR_cvxValue &&
        ConvertedAddress(*record, phantom ? own->instance : m_nInstance, address) &&
        qd::IsLiveReading(_GetRegistryInterface(), address)) {
        control->SetReadOnly(TRUE);
        // Add ignores a null publisher, so the result needs no check here.
        m_readingPolls.Add(PublisherOf(address));
    }
    return bound;
}

vmQdPage::ReadingPolls::~ReadingPolls() { Clear(); }

void vmQdPage::ReadingPolls::Add(IDataPublisher* publisher) {
    // A publisher that refuses the subscription is not recorded, so Clear lets go only of what was
    // really taken.
    if (!publisher || FAILED(publisher->Subscribe(this, ATTR_cvxValue, 1, 0))) return;
    if (IPublisherHold* hold = HoldOf(publisher)) hold->Hold();
    m_polled.push_back(publisher);
}

void vmQdPage::ReadingPolls::Clear() {
    std::vector<IDataPublisher*> polled;
    // The list is emptied before any publisher is called, so a repeated or nested Clear finds
    // nothing to release twice.
    polled.swap(m_polled);
    for (IDataPublisher* publisher : polled) {
        // Unsubscribing comes before Let, because the hold is what keeps the publisher alive once
        // its node is gone.
        publisher->Unsubscribe(this, ATTR_cvxValue);
        if (IPublisherHold* hold = HoldOf(publisher)) hold->Let();
    }
}

// Hands out no interface; together with the fixed AddRef and Release this leaves the object's
// lifetime to the page that contains it.
HRESULT vmQdPage::ReadingPolls::QueryInterface(const GUID&, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}

int vmQdPage::_CleanUpNode() {
    m_readingPolls.Clear();
    // From here on SetSize and ChangeOnlineStatus return 0 until a dialog is loaded again.
    m_bDialogLoaded = 0;
    return 1;
}

int vmQdPage::DialogLoaded(UINT dialogId) {
    BaseViewManager::DialogLoaded(dialogId);
    return 1;
}

int vmQdPage::SetSize(UINT dialogId, RECT& rect) {
    if (rect.right == rect.left || rect.bottom == rect.top || !m_bDialogLoaded) return 0;
    if (dialogId != m_uiDialog) return 1;
    IViewkit* tab = GetControl(kTabControl);
    if (!tab) return 0;
    RECT r{};
    if (FAILED(tab->GetWindowRect(&r))) return 1;
    // The tab keeps its top left corner and grows to 5 short of the right and bottom edges: with
    // rect.right 800 and r.left 10 the width is 785.
    tab->SetSize(static_cast<int>(rect.right - r.left - 5), static_cast<int>(rect.bottom - r.top - 5));
    return 1;
}

int vmQdPage::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded || !GetControl(kTabControl)) return 0;
    ITab* tab = Tab();
    if (!tab) return 1;
    // Logical page 0 is the first entry of Tabs(), so a page that has an Online tab must list it
    // first.
    tab->EnableLogicalPage(0, online != 0);
    tab->ShowLogicalPage(0, online != 0);
    tab->Release();
    return 1;
}

int vmQdPage::_FirstChangeMapping(UINT controlId) {
    IViewkit* control = GetControl(controlId);
    if (!control) return 0;
    if (controlId == kTabControl) {
        if (ITab* tab = Tab()) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            UINT n = 0;
            // Numbering starts at 0 in list order, which is the index ChangeOnlineStatus relies
            // on.
            for (const qd::PageTab& t : Tabs()) tab->LoadDialog(t.dialog, t.caption, n++);
            tab->Release();
            // Runs after the loading so that page 0 exists. It has no effect while m_bDialogLoaded
            // is still 0.
            ChangeOnlineStatus(IsOnline());
        }
        return 1;
    }
    const qd::PageControl* c = Find(controlId);
    if (!c) return 0;
    if (c->kind == qd::PageControl::Phantom) {
        _SupportPhantomControl(controlId, c->row, c->instance);
        return 1;
    }
    // Reported as handled without being bound, so the template's text stays.
    if (c->kind == qd::PageControl::Heading) return 1;
    SetPublisherToCUApp(control, ATTR_cvxValue);
    _UpdateControls();
    return 1;
}

int vmQdPage::GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    const qd::PageControl* c = Find(controlId);
    if (!c) return 0;
    switch (c->kind) {
    case qd::PageControl::Selector: {
        IRegistry* reg = _GetRegistryInterface();
        if (!reg) return 0;
        RegistryIdType address[5] = {c->object, c->parameter, 0, 0, 0};
        TqlVariant v;
        // A failed read still counts as handled, with value unchanged; only a missing registry
        // returns 0.
        if (reg->GetAttribute(address, attribute, v) != S_OK) return 1;
        // Buttons over one parameter act as a group: if it holds 3, the button whose value is 3
        // reads 1 and the others 0. Other attributes pass through unchanged.
        value = attribute == ATTR_cvxValue ? TqlVariant(static_cast<int>(v) == c->value ? 1 : 0) : v;
        return 1;
    }
    case qd::PageControl::Caption: AnswerCaption(*c, attribute, value); return 1;
    case qd::PageControl::EnableBox: value = _GetAttribute(controlId, attribute); return 1;
    case qd::PageControl::Phantom:
    case qd::PageControl::Heading: return 0;
    }
    return 0;
}

int vmQdPage::SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) {
    const qd::PageControl* c = Find(controlId);
    if (!c) return 0;
    switch (c->kind) {
    case qd::PageControl::Selector: {
        if (IRegistry* reg = _GetRegistryInterface()) {
            RegistryIdType address[5] = {c->object, c->parameter, 0, 0, 0};
            // The button's own value is written, whatever the caller passed, so pressing a button
            // selects it and cannot clear it.
            TqlVariant v(c->value);
            reg->SetAttribute(address, ATTR_cvxValue, v);
        }
        break;
    }
    case qd::PageControl::Caption: break;
    case qd::PageControl::EnableBox: _SetAttribute(controlId, attribute, value); break;
    case qd::PageControl::Phantom:
    case qd::PageControl::Heading: return 0;
    }
    // Comes after the write, so overrides such as vmQdPosition's read the new value.
    _UpdateControls();
    return 1;
}
