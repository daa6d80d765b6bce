// CoRegistry: the three option slots of the Xol4 family, each rebuilt from
// the template object of its module type.
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "trace/tqlTraceDlg.h"

namespace {

// Maps a slot's module type to a template object and rebuilds the slot's data subtree from it when
// the stored type and the type held in the tree differ. The stored type comes from
// GetXol4SlotType, the functional one from the module type node under the slot. After a swap the
// new subtree is pruned of the I/O instances its module lacks. The methods that touch the trees
// hold the registry lock and nest, so the lock must be re-entrant.
constexpr RegistryIdType kSlotObjects[3] = {0x5064, 0x5065, 0x5066};
constexpr RegistryIdType RID_SlotModuleType = 0x2234;
constexpr RegistryIdType RID_SlotTmplEmpty = 0x5060;
constexpr int kEmptyModule = 1;

// Template object by module type (index = type).
constexpr RegistryIdType kTemplates[] = {
    0,       0x5060, 0x5093, 0x5061, 0x5044, 0x5082, 0x5095,
    0x5094,  0x5060, 0x5097, 0x5096, 0x5098, 0x50BB,
};

RegistryIdType TemplateOf(int type) {
    // Types run from 1 to 12: type 3 gives 0x5061, while 0, 13 or a negative number falls back to
    // the empty template.
    if (type < 1 || type >= static_cast<int>(sizeof kTemplates / sizeof kTemplates[0])) return RID_SlotTmplEmpty;
    return kTemplates[type];
}

// I/O instances that the XIO modules (types 3 and 11) do not have.
struct Pruned {
    RegistryIdType object;
    // Both ends are included, so 0x8600 to 0x8606 covers seven instances.
    RegistryIdType first, last;
};
constexpr Pruned kXioPruned[] = {
    {0x5162, 0x8900, 0x8900},  // XIO
    {0x5161, 0x8700, 0x8703},  // Xinput
    {0x5192, 0x8700, 0x8700},  // Xinput120V
    {0x5160, 0x8600, 0x8606},  // Xrelay
};

}  // namespace

HRESULT CoRegistry::_GetXol4SlotType(int slot, EnumXol4SlotType& type) {
    int t = 0;
    if (!GetXol4SlotType(slot, t)) return E_FAIL;
    type = static_cast<EnumXol4SlotType>(t);
    return S_OK;
}

HRESULT CoRegistry::_GetXol4SlotRID(int slot, RegistryIdType& id) {
    // Slots count from 1, so slot 2 yields 0x5065; id stays untouched on failure.
    if (slot < 1 || slot > 3) return E_FAIL;
    id = kSlotObjects[slot - 1];
    return S_OK;
}

HRESULT CoRegistry::_GetXol4SlotFunctionalTypeByNode(RegNode* slot, EnumXol4SlotType& type) {
    Guard guard = Lock();
    // Set before the checks, so a caller that gets E_FAIL still holds a defined type.
    type = static_cast<EnumXol4SlotType>(kEmptyModule);
    DescNode* item = slot ? slot->FindChild(RID_SlotModuleType) : nullptr;
    TqlVariant v;
    int64_t n = 0;
    if (!item || !item->GetAttribute(ATTR_cvxValue, v) || !VariantToInt64(v, n)) return E_FAIL;
    type = static_cast<EnumXol4SlotType>(n);
    return S_OK;
}

HRESULT CoRegistry::_GetXol4SlotFunctionalType(int slot, EnumXol4SlotType& type) {
    Guard guard = Lock();
    // Success here leaves type unwritten, so a caller must check the category itself or preset the
    // value.
    if (m_nCategory != REGCAT_XOL4) return S_OK;
    if (!m_pDataRoot) return E_FAIL;
    RegistryIdType id = 0;
    if (FAILED(_GetXol4SlotRID(slot, id))) return E_FAIL;
    RegNode* node = static_cast<RegNode*>(m_pDataRoot->FindChild(id));
    if (!node) return E_FAIL;
    return _GetXol4SlotFunctionalTypeByNode(node, type);
}

HRESULT CoRegistry::_Xol4SlotXIORenumber(RegNode* slot) {
    Guard guard = Lock();
    EnumXol4SlotType type;
    if (!slot || FAILED(_GetXol4SlotFunctionalTypeByNode(slot, type))) return S_OK;
    if (static_cast<int>(type) != 3 && static_cast<int>(type) != 11) return S_OK;
    for (const Pruned& p : kXioPruned)
        for (RegistryIdType instance = p.first; instance <= p.last; ++instance) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {slot->GetId(), p.object, instance, 0, 0};
            // Instances already absent are skipped, so running this twice on a slot does no harm.
            if (GetRegNode(at)) DeleteInstance(at);
        }
    return S_OK;
}

HRESULT CoRegistry::_SwapXol4SlotType(int slot) {
    Guard guard = Lock();
    if (m_nCategory != REGCAT_XOL4) return S_OK;
    if (!m_pDataRoot || !m_pDescRoot) return E_FAIL;
    int stored = 0;
    RegistryIdType slotId = 0;
    if (!GetXol4SlotType(slot, stored) || FAILED(_GetXol4SlotRID(slot, slotId))) return E_FAIL;
    EnumXol4SlotType functional;
    // An unreadable functional type does not stop the swap; it goes on to the rebuild.
    if (SUCCEEDED(_GetXol4SlotFunctionalType(slot, functional)) && static_cast<int>(functional) == stored) return S_OK;

    // Looked up before the new node is added, because for a while both carry slotId.
    RegNode* old = static_cast<RegNode*>(m_pDataRoot->FindChild(slotId));
    if (!old) return E_FAIL;
    RegistryIdType templateId = TemplateOf(stored);
    DescNode* templ = m_pDescRoot->FindChild(templateId);
    // templateId changes along with the template, so the test further down treats this slot as
    // empty.
    if (!templ) templ = m_pDescRoot->FindChild(templateId = RID_SlotTmplEmpty);
    if (!templ) return E_FAIL;

    // The new subtree is built apart, takes the slot's id and goes in beside
    // the old one with the slot's order key; then the old one goes, so the
    // slot keeps its place among its siblings.
    const int orderKey = old->GetOrderKey();
    auto fresh = std::make_unique<RegNode>();
    fresh->CreateFromDesc(templ, 0);
    fresh->Initialize(slotId, 0);
    RegNode* added = static_cast<RegNode*>(m_pDataRoot->AddChild(std::move(fresh), orderKey));
    old->ForgetPendingPolls();
    std::unique_ptr<DescNode> gone = m_pDataRoot->RemoveChild(old);
    // Destroys the old subtree; neither old nor pointers into it may be used from here on.
    gone.reset();
    // Types 1 and 8 share the empty template with unknown types, so none of them gets these
    // attributes.
    if (templateId != RID_SlotTmplEmpty) {
        added->SetAttribute(ATTR_UserVisible, TqlVariant(1));
        added->SetAttribute(ATTR_KorParameter, TqlVariant(1));
        added->SetAttribute(ATTR_cvxFunctionValidInVariable, TqlVariant(1));
        added->SetAttribute(ATTR_EncodeGroup, TqlVariant(22));
    }
    tqlTraceDlg::PostMsg("[CoRegistry::_SwapXol4SlotType] slot %d rebuilt for module type %d", slot, stored);
    return _Xol4SlotXIORenumber(added);
}
