/*
 * Combines the device's online state with a display override from the settings file into one
 * status and tells the container when it changes. GetOnlineStatus checks the cached state against
 * the registry, while ReadOnlineState refreshes it from the publisher table. An attribute change
 * reruns the calculation through Invoke.
 */
#include "projmodel/calcOnline.h"

#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "trace/Utils.h"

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

void calcOnline::ReadDisplayOnline() {
    std::string ini;
    GetINIFileName(ini);
    // 99 is the default for a missing key, so an absent entry and 0 both switch the override off.
    const UINT display = GetPrivateProfileInt("General", "DISPLAY_ONLINE", 99, ini.c_str());
    m_bDisplayOnline = display != 99 && display != 0 ? 1 : 0;
}

void calcOnline::ReadOnlineState(UINT before) {
    UINT online = 0;
    m_fOnlineStatus = _Read(0, online, ATTR_cvxValue) ? online : 0;
    const UINT after = GetOnlineStatus();
    if (after != before && m_pUApp) m_pUApp->ChangeOnlineStatus(after);
}

HRESULT calcOnline::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}
