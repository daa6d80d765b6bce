// CoRegistry: copying the values of one data tree into another by registry
// id, across interface revisions and registry types.
#include <algorithm>

#include "registry/CoRegistry.h"
#include "trace/tqlTraceDlg.h"

namespace {

// Instance kinds that are never made in a destination, and the two of them
// that are passed over without a word when the destination lacks them.
bool NeverMade(RegistryIdType id) {
    const unsigned high = (id >> 8) & 0xFF;
    return high == 0x9C || high == 0x8B || high == 0xA1 || high == 0x9B || high == 0x99 || high == 0x9D;
}
bool PassedOver(RegistryIdType id) {
    const unsigned high = (id >> 8) & 0xFF;
    return high == 0x9C || high == 0x8B;
}

}  // namespace

void CoRegistry::_Transfer(RegNode* destination, RegNode* source, std::vector<std::string>& missing, int topLevel) {
    Guard guard = Lock();
    if (!destination || !source) return;
    for (const auto& c : source->Children()) {
        RegNode* from = static_cast<RegNode*>(c.get());
        const RegistryIdType id = from->GetId();
        if (id == RID_cvxUnits || (id == 0x5012 && topLevel == 1)) continue;
        RegNode* to = static_cast<RegNode*>(destination->FindChild(id));
        if (!to && (id & 0x8000) && !NeverMade(id) && SUCCEEDED(destination->CreateSpecificInstance(id, nullptr))) {
            to = static_cast<RegNode*>(destination->FindChild(id));
            UpdateTableSize(destination);
        }
        if (to) {
            if (IsAtomicId(id)) to->Transfer(from);
            else _Transfer(to, from, missing, 0);
            continue;
        }
        if ((id & 0x8000) && PassedOver(id)) continue;
        TqlVariant address;
        std::string text = from->GetAttribute(ATTR_cvxUserAddr, address) ? address.GetText() : std::string();
        missing.push_back(text);
        tqlTraceDlg::PostMsg("[CoRegistry::_Transfer]Warning: Parameter \"%s\" was not found in the destination registry.",
                             text.c_str());
    }
}

HRESULT CoRegistry::_TransferIn(IRegistry* source) {
    Guard guard = Lock();
    RegNode* root = nullptr;
    if (!source || FAILED(source->GetRegNodeRoot(root)) || !root) return E_FAIL;
    m_missing.clear();
    _Transfer(m_pDataRoot.get(), root, m_missing, 1);
    m_history.Purge();
    // The values that found no place are listed to the caller.
    return m_missing.empty() ? S_OK : S_FALSE;
}
