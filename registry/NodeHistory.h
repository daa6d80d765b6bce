// The earlier values of data nodes, recorded when a page changes a module
// parameter: per node handle, the values in the order they were recorded.
// One window may be told of each recorded change.
#pragma once
#include <map>
#include <vector>

#include "corelib/TqlVariant.h"
#include "platform/comobj.h"
#include "platform/winmsg.h"

class NodeHistory {
public:
    void Record(int handle, const TqlVariant& previous);
    // 0 and a null position when empty; else the first handle, position at the next.
    int GetFirst(POSITION& position) const;
    // 0 for a null position; else the handle at position, which moves on.
    int GetNext(POSITION& position) const;
    HRESULT Get(int handle, std::vector<TqlVariant>& values) const;
    void Purge() { m_values.clear(); }
    void SetCallback(HWND window, UINT message) {
        m_hWnd = window;
        m_nMessage = message;
    }
    void ClearCallback() { SetCallback(nullptr, 0); }

private:
    // A position is the handle it stands at, so that it survives new entries.
    static POSITION ToPosition(int handle) { return reinterpret_cast<POSITION>(static_cast<intptr_t>(handle)); }
    static int FromPosition(POSITION p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
    POSITION PositionAfter(int handle) const;

    std::map<int, std::vector<TqlVariant>> m_values;
    HWND m_hWnd = nullptr;
    UINT m_nMessage = 0;
};
