#include "projmodel/calcOnline.h"

#include "projmodel/CUApp.h"

calcOnline::calcOnline() { m_strClassName = "calcOnline"; }

UINT calcOnline::GetOnlineStatus() {
    if (m_pIRegistry) {
        const UINT online = m_pIRegistry->IsOnline() == S_OK ? 1 : 0;
        if (online != m_fOnlineStatus.load()) {
            m_fOnlineStatus = m_pIRegistry->IsOnline() == S_OK ? 1 : 0;
            if (m_pUApp) m_pUApp->ChangeOnlineStatus(m_fOnlineStatus.load());
        }
    }
    return m_fOnlineStatus.load() == 1 || m_bDisplayOnline.load() == 1 ? 1 : 0;
}

HRESULT calcOnline::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}
