#include "appframe/QdDocProxy.h"

#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "platform/ChildId.h"

QdDocProxy::QdDocProxy() : plat::Window("Proxy", false), m_nChildId(GetChildID()) {}

QdDocProxy::~QdDocProxy() { ReleaseChildID(m_nChildId); }

LRESULT QdDocProxy::OnServerDisconnect() {
    if (m_pDoc) m_pDoc->OnServerDisconnect();
    return 1;
}

LRESULT QdDocProxy::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == QdMsg::SYSTIMER()) return m_pDoc ? m_pDoc->OnSysTimer(wParam, lParam) : 0;
    if (msg == QdMsg::CC_EVENT()) return m_pDoc ? m_pDoc->OnResponse(reinterpret_cast<MsgItem*>(lParam)) : 0;
    if (msg == QdMsg::CC_DISCONNECT()) return OnServerDisconnect();
    if (msg == QdMsg::DISCONNECT_ON_CHANGE()) {
        if (m_pDoc) m_pDoc->DisconnectFromDevice(TRUE);
        return 1;
    }
    return 0;
}
