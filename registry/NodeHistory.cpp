/*
 * Keeps each handle's earlier values in a map ordered by handle. GetFirst and GetNext walk it in
 * ascending order until the position is null.
 */
#include "registry/NodeHistory.h"

#include "registry/TellWindow.h"

void NodeHistory::Record(int handle, const TqlVariant& previous) {
    m_values[handle].push_back(previous);
    if (m_hWnd) TellWindow(m_hWnd, m_nMessage, 0, static_cast<LPARAM>(handle));
}

POSITION NodeHistory::PositionAfter(int handle) const {
    // Searches for the next greater key, so handle itself need not be present: with 2 and 5
    // recorded, 2 leads to 5 and 5 to null.
    auto it = m_values.upper_bound(handle);
    return it == m_values.end() ? nullptr : ToPosition(it->first);
}

int NodeHistory::GetFirst(POSITION& position) const {
    if (m_values.empty()) {
        position = nullptr;
        return 0;
    }
    int handle = m_values.begin()->first;
    position = PositionAfter(handle);
    return handle;
}

int NodeHistory::GetNext(POSITION& position) const {
    if (!position) return 0;
    int handle = FromPosition(position);
    position = PositionAfter(handle);
    return handle;
}

HRESULT NodeHistory::Get(int handle, std::vector<TqlVariant>& values) const {
    values.clear();
    auto it = m_values.find(handle);
    if (it == m_values.end()) return E_FAIL;
    values = it->second;
    return S_OK;
}
