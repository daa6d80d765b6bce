// A parameter read recorded now and carried out later on the thread that
// talks to the device; the caller polls its result.
#pragma once
#include "platform/wintypes.h"

class cKor3Transport;

enum CCmpItemStatusEnum : int { CMP_ITEM_DONE = 0, CMP_ITEM_PENDING = 7 };

class CTransportLayerItem {
public:
    explicit CTransportLayerItem(cKor3Transport* transport);
    CTransportLayerItem(const CTransportLayerItem&) = default;
    CTransportLayerItem& operator=(const CTransportLayerItem&) = default;
    virtual ~CTransportLayerItem() = default;

    HRESULT RequestReadParameter(BYTE menu, BYTE parameter);
    // Performs the recorded read of the drive (slot 0) and returns the stored
    // value. A device that refuses the parameter leaves the status pending;
    // a lost connection is thrown on to the caller.
    UINT ReadParameter(UINT modbusId);
    HRESULT GetReadParameter(int& dataType, int& value) const;
    CCmpItemStatusEnum GetLastError() const { return m_eStatus; }
    void SetLastError(CCmpItemStatusEnum status) { m_eStatus = status; }
    UINT IsRequested() const { return m_bRequest; }
    UINT GetMenu() const { return m_nMenu; }
    UINT GetParameter() const { return m_nParameter; }

private:
    cKor3Transport* m_pTransport;
    UINT m_bRequest = 0;
    UINT m_nMenu = 0;
    UINT m_nParameter = 0;
    UINT m_nValue = 0;
    UINT m_nDataType = 0;
    CCmpItemStatusEnum m_eStatus = CMP_ITEM_PENDING;
};
