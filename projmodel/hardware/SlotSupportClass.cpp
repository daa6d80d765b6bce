/*
 * Gives module support objects their default answers and their access to the slot's registry
 * values and the page's controls. Registry helpers build an address below the slot object with
 * SlotAddress and pass it to the registry; control helpers go through the owning page. Both
 * tolerate a missing page or registry by answering false, null, 0 or the fallback.
 */
#include "projmodel/hardware/SlotSupportClass.h"

#include "corelib/IRegistry.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/setup/SetupPageKit.h"
#include "viewkit/IViewkit.h"

// The page may be null; the node and the resource instance are then left out.
SlotSupportClass::SlotSupportClass(vmXol4SlotBase* page)
    : BaseViewManager(0, page ? page->GetUappNode() : nullptr, nullptr, nullptr), m_pPage(page) {
    if (page && page->GetUappNode()) m_hResources = page->GetUappNode()->GetResourceInstance();
}

SlotSupportClass::~SlotSupportClass() = default;

// These defaults answer 0 for "not handled", so a derived class overrides just the events it
// needs.
void SlotSupportClass::Print(PrintJob*) {}
int SlotSupportClass::PreDelete() { return 0; }
int SlotSupportClass::MapModuleControl(UINT) { return 0; }
int SlotSupportClass::UpdateControls() { return 0; }
int SlotSupportClass::CleanUpModule() { return 0; }
int SlotSupportClass::SetOnline(BOOL) { return 0; }
UINT SlotSupportClass::GetModuleDialogId() { return kEmptyModuleDialog; }
int SlotSupportClass::SetSize(UINT, RECT&) { return 0; }

// For a slot object S, the list {8655} gives {S, 8655, 0, 0, 0}. At most three ids fit after the
// slot object; further ones are dropped so that the last element stays 0.
void SlotSupportClass::SlotAddress(std::initializer_list<RegistryIdType> ids, RegistryIdType out[5]) const {
    int i = 0;
    out[i++] = m_pPage ? m_pPage->GetSlotRegistryId() : 0;
    for (RegistryIdType id : ids)
        if (i < 4) out[i++] = id;
    for (; i < 5; ++i) out[i] = 0;
}

bool SlotSupportClass::ReadSlot(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute,
                                TqlVariant& value) const {
    RegistryIdType a[5];
    SlotAddress(ids, a);
    IRegistry* reg = _GetRegistryInterface();
    return reg && SUCCEEDED(reg->GetAttribute(a, attribute, value));
}

bool SlotSupportClass::WriteSlot(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute,
                                 TqlVariant& value) const {
    RegistryIdType a[5];
    SlotAddress(ids, a);
    IRegistry* reg = _GetRegistryInterface();
    return reg && SUCCEEDED(reg->SetAttribute(a, attribute, value));
}

// The fallback serves twice: when the read fails, and as the default given to the number
// conversion.
long SlotSupportClass::SlotValue(std::initializer_list<RegistryIdType> ids, long fallback) const {
    TqlVariant v;
    return ReadSlot(ids, ATTR_cvxValue, v) ? setup::ToLong(v, fallback) : fallback;
}

IViewkit* SlotSupportClass::PageControl(UINT id) const { return m_pPage ? m_pPage->GetControl(id) : nullptr; }
void SlotSupportClass::PageEnable(UINT id, bool enable) const {
    if (m_pPage) m_pPage->EnableControl(id, enable ? TRUE : FALSE);
}
void SlotSupportClass::PageShow(UINT id, bool show) const {
    if (m_pPage) m_pPage->ShowControl(id, show ? TRUE : FALSE);
}

bool SlotSupportClass::BindToUApp(UINT id, AttributeIdEnum attribute) {
    IViewkit* control = PageControl(id);
    if (!control) return false;
    SetPublisherToCUApp(control, attribute);
    return true;
}

int SlotSupportClass::Revision() const { return m_pPage ? m_pPage->GetRegistryRev() : 0; }
