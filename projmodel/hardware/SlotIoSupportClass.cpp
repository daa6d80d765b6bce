/*
 * Translates control ids on an I/O module page into registry addresses and lamp indexes. An id in
 * the layout's direction range becomes a line number, which selects the registry instance that
 * attribute reads and writes go to; an id in the lamp range becomes an index into the lamp object.
 * Ids outside the ranges answer 0. The lamp object uses controls owned by the page, so it is reset
 * on clean-up, before deletion and in the destructor.
 */
#include "projmodel/hardware/SlotIoSupportClass.h"

#include "corelib/IRegistry.h"
#include "projmodel/hardware/vmXol4Slot.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "viewkit/ILed.h"

namespace {
constexpr RegistryIdType kIoInstance = 35327, kDirection = 8352;
}  // namespace

// Values follow the order of SlotIoLayout's fields. The first kinds leave room for three slots
// each: 3 to 5 here, 6 to 8 for the 32-line module.
const SlotIoLayout SlotXIOSupportClass::kLayout = {3, 20834, 44331, 44355, 3, 8, 3};
const SlotIoLayout SlotXIO32SupportClass::kLayout = {6, 20668, 44743, 44775, 32, 32, 12};

SlotXIOSupportClass::~SlotXIOSupportClass() = default;
SlotXIO32SupportClass::~SlotXIO32SupportClass() = default;

SlotIoSupportBase::SlotIoSupportBase(vmXol4SlotBase* page, const SlotIoLayout& layout)
    : SlotSupportClass(page), m_layout(layout) {
    m_lamps.SetRegistry(_GetRegistryInterface());
    const int slot = page ? page->GetSlotNumber() : 0;
    // Slot 2 of the three-line layout gives kind 3 + 2 - 1 = 4. Without a page the slot is 0 and
    // no kind is set.
    if (slot >= 1 && slot <= 3) m_lamps.SetIOKind(layout.firstKind + slot - 1);
    m_lamps.Invoke();
    m_lamps.SetPollingEnable(FALSE);
}

SlotIoSupportBase::~SlotIoSupportBase() { m_lamps.Reset(); }

// With the three-line layout, id 44333 gives 44333 - 44331 + 1 = 3, while 44334 is past the range
// and gives 0.
int SlotIoSupportBase::LineOf(UINT id) const {
    return id >= m_layout.firstDirection && id < m_layout.firstDirection + static_cast<UINT>(m_layout.lines)
               ? static_cast<int>(id - m_layout.firstDirection) + 1
               : 0;
}

bool SlotIoSupportBase::DirectionAddress(int line, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg || !m_pPage) return false;
    const RegistryIdType templ[5] = {m_pPage->GetSlotRegistryId(), m_layout.lineObject, kIoInstance, kDirection, 0};
    return SUCCEEDED(reg->ConvertInstance(templ, out, static_cast<unsigned short>(line)));
}

int SlotIoSupportBase::MapModuleControl(UINT id) {
    IViewkit* control = PageControl(id);
    if (!control || !m_pPage) return 0;
    if (LineOf(id)) {
        int type = 0;
        if (IRegistry* reg = _GetRegistryInterface()) {
            EnumXol4SlotType t{};
            if (SUCCEEDED(reg->GetXol4SlotType(m_pPage->GetSlotNumber(), t))) type = static_cast<int>(t);
        }
        // An unreadable type stays 0 and fails this test too. The 120 V module (type 11) differs
        // from the layout's 3, so its direction ids are refused here.
        if (type != m_layout.moduleType) return 0;
        BindToUApp(id);
        return 1;
    }
    if (id >= m_layout.firstLamp && id < m_layout.firstLamp + static_cast<UINT>(m_layout.lamps)) {
        auto* led = QueryControl<ILed>(control, IID_ILed);
        if (!led) return 0;
        // The control owns its lamp; the lamp object uses it while the page shows.
        led->Release();
        m_lamps.SetControl(static_cast<int>(id - m_layout.firstLamp), led);
        return 1;
    }
    return 0;
}

int SlotIoSupportBase::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const int line = LineOf(id);
    if (!line) return 0;
    RegistryIdType a[5];
    if (DirectionAddress(line, a)) _GetRegistryInterface()->GetAttribute(a, attribute, value);
    // The 1 says that the id is a direction control, not that the registry call succeeded.
    return 1;
}

int SlotIoSupportBase::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    const int line = LineOf(id);
    if (!line) return 0;
    RegistryIdType a[5];
    if (DirectionAddress(line, a)) _GetRegistryInterface()->SetAttribute(a, attribute, value);
    return 1;
}

int SlotIoSupportBase::PreDelete() {
    m_lamps.Reset();
    return 1;
}

int SlotIoSupportBase::CleanUpModule() {
    m_lamps.Reset();
    return 1;
}

int SlotIoSupportBase::SetOnline(BOOL online) {
    m_lamps.SetPollingEnable(online);
    return 1;
}
