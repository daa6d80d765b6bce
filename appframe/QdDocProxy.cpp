/*
 * Turns the registered window messages into calls on the document given by SetDocument. Until
 * there is one, ticks answer 0 and the disconnect messages answer 1 without effect.
 */
#include "appframe/QdDocProxy.h"

#include "appframe/QdDoc.h"
#include "appframe/QdMessages.h"
#include "commhub/MsgItem.h"
#include "platform/ChildId.h"

#include <memory>

// The id is held for the proxy's whole life and released in the destructor.
QdDocProxy::QdDocProxy() : CommChannelClient("Proxy"), m_nChildId(GetChildID()) {}

QdDocProxy::~QdDocProxy() { ReleaseChildID(m_nChildId); }

LRESULT QdDocProxy::OnServerDisconnect() {
    if (m_pDoc) m_pDoc->OnServerDisconnect();
    return 1;
}

LRESULT QdDocProxy::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == QdMsg::SYSTIMER()) return m_pDoc ? m_pDoc->OnSysTimer(wParam, lParam) : 0;
    if (msg == QdMsg::CC_EVENT()) {
        auto* item = reinterpret_cast<MsgItem*>(lParam);
        if (!m_pDoc) {
            // Deletes the item on return; a null lParam is harmless here.
            std::unique_ptr<MsgItem> dropped(item);
            return 1;
        }
        // The document owns the item from here on, whatever it answers: the
        // sender must never delete it as well.
        if (item) m_pDoc->OnResponse(item);
        return 1;
    }
    if (msg == QdMsg::CC_DISCONNECT()) return OnServerDisconnect();
    if (msg == QdMsg::DISCONNECT_ON_CHANGE()) {
        if (m_pDoc) m_pDoc->DisconnectFromDevice(TRUE);
        return 1;
    }
    return 0;
}
