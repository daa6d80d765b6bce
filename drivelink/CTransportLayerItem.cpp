#include "drivelink/CTransportLayerItem.h"

#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"

CTransportLayerItem::CTransportLayerItem(cKor3Transport* transport) : m_pTransport(transport) {}

HRESULT CTransportLayerItem::RequestReadParameter(BYTE menu, BYTE parameter) {
    m_bRequest = 1;
    m_nMenu = menu;
    m_nParameter = parameter;
    m_nValue = 0;
    m_nDataType = 0;
    m_eStatus = CMP_ITEM_PENDING;
    return S_OK;
}

UINT CTransportLayerItem::ReadParameter(UINT modbusId) {
    try {
        UINT type = 0;
        UINT value = m_pTransport->ReadParameter(modbusId, static_cast<BYTE>(m_nMenu), static_cast<BYTE>(m_nParameter),
                                                 type);
        m_nValue = value;
        m_nDataType = type;
        m_eStatus = CMP_ITEM_DONE;
    } catch (CDisconnectException3&) {
        m_eStatus = CMP_ITEM_PENDING;
        // The device answered and refused the parameter: the caller sees the
        // pending status. Anything else is a lost connection, which the
        // caller's disconnect handling must see.
        if (!m_pTransport->LastReadWasRefused()) throw;
    }
    return m_nValue;
}

HRESULT CTransportLayerItem::GetReadParameter(int& dataType, int& value) const {
    if (m_eStatus != CMP_ITEM_DONE) return E_FAIL;
    dataType = static_cast<int>(m_nDataType);
    value = static_cast<int>(m_nValue);
    return S_OK;
}
