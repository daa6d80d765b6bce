// Bound cells of the tree list: subscriptions by numbered cookie, change
// and close messages checked against the live rows, owned bindings.
#include "viewkit/CoSvcTreeCtrl.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IPublisherHold.h"
#include "corelib/IRegistry.h"
#include "viewkit/SvcTreeListCtrl.h"

// A row and column hold at most one subscription: a second call for the same cell leaves the first
// in place, whatever binding it brings. Each failing step returns before anything is recorded in
// m_subs.
void CoSvcTreeCtrl::_SubscribeItem(const tagTreeControl& binding, SvcTreeItem* item, int column) {
    for (auto& [cookie, s] : m_subs)
        if (s.serial == item->Serial() && s.column == column) return;
    if (!m_registry || !binding.pVariables) return;
    RegistryIdType address[5] = {};
    if (FAILED(binding.pVariables->GetVarHandleRegAddr(binding.nHandle, address, 5))) return;
    IDataPublisher* publisher = nullptr;
    if (FAILED(m_registry->GetPublisher(address, publisher)) || !publisher) return;
    // The number is used up even when Subscribe then refuses, so gaps between cookies are normal.
    ULONG cookie = m_nextCookie++;
    if (m_nextCookie == 0) m_nextCookie = 1;  // 0 is the control's own binding
    if (FAILED(publisher->Subscribe(GetSafeHwnd(), binding.eAttribute, 0, cookie))) return;
    item->GrowCell(column).publisher = publisher;
    Subscription sub{item->Serial(), column, publisher, binding.eAttribute};
    void* hold = nullptr;
    // The hold is optional: without the interface sub.hold stays null, and both ways of closing
    // check for that before calling Let.
    if (SUCCEEDED(publisher->QueryInterface(IID_IPublisherHold, &hold)) && hold) {
        sub.hold = static_cast<IPublisherHold*>(hold);
        sub.hold->Hold();
    }
    m_subs[cookie] = sub;
}

LRESULT CoSvcTreeCtrl::OnDataSourceAttributeChange(WPARAM attribute, LPARAM cookie) {
    if (cookie == 0) return SvcSoftControl::OnDataSourceAttributeChange(attribute, cookie);
    // Only a live subscription of a live row is followed: a message queued
    // before its row went finds nothing.
    auto s = m_subs.find(static_cast<ULONG>(cookie));
    if (s == m_subs.end()) return 0;
    auto it = m_liveItems.find(s->second.serial);
    if (it == m_liveItems.end() || !m_tree) return 0;
    SvcTreeItem* item = it->second;
    // The item is refreshed before its row is announced, so that a repaint finds the new text. A
    // row without an entry in the node lookup goes straight to the model instead of through
    // _UpdateNode.
    item->RefreshText(s->second.column);
    auto n = m_mapNodePtrLookup.find(item);
    if (n != m_mapNodePtrLookup.end()) _UpdateNode(n->second);
    else m_tree->Model().RowChanged(item);
    return 0;
}

LRESULT CoSvcTreeCtrl::OnDataSourceClose(WPARAM wParam, LPARAM cookie) {
    if (cookie == 0) return SvcSoftControl::OnDataSourceClose(wParam, cookie);
    // The publisher has let go of its subscribers already: forget it
    // without asking anything more of it.
    auto s = m_subs.find(static_cast<ULONG>(cookie));
    if (s == m_subs.end()) return 0;
    auto it = m_liveItems.find(s->second.serial);
    if (it != m_liveItems.end()) it->second->GrowCell(s->second.column).publisher = nullptr;
    if (s->second.hold) s->second.hold->Let();
    m_subs.erase(s);
    return 0;
}

// Counterpart of OnDataSourceClose for a publisher that is still there: it has to be told to
// unsubscribe, and that comes before Let, since the publisher must not be used once the hold is
// given up. An unknown cookie is ignored, so closing twice does nothing.
void CoSvcTreeCtrl::_CloseAttribute(ULONG cookie) {
    auto s = m_subs.find(cookie);
    if (s == m_subs.end()) return;
    s->second.publisher->Unsubscribe(GetSafeHwnd(), s->second.attribute);
    auto it = m_liveItems.find(s->second.serial);
    if (it != m_liveItems.end()) it->second->GrowCell(s->second.column).publisher = nullptr;
    if (s->second.hold) s->second.hold->Let();
    m_subs.erase(s);
}

void CoSvcTreeCtrl::CloseSubscriptionsOf(uint32_t serial) {
    // The cookies are gathered first because _CloseAttribute erases from m_subs, which would
    // invalidate the iterator of a loop running over it.
    std::vector<ULONG> cookies;
    for (auto& [cookie, s] : m_subs)
        if (s.serial == serial) cookies.push_back(cookie);
    for (ULONG c : cookies) _CloseAttribute(c);
}

// Closes the subscriptions even when the control is not attached; the result only tells whether it
// is.
HRESULT CoSvcTreeCtrl::CloseAllAttributes() {
    std::vector<ULONG> cookies;
    for (auto& [cookie, s] : m_subs) cookies.push_back(cookie);
    for (ULONG c : cookies) _CloseAttribute(c);
    return IsAttached() ? S_OK : E_FAIL;
}

void CoSvcTreeCtrl::_RemoveTreeControlObjects() {
    CloseAllAttributes();
    // Cells that still point at these variables go first.
    for (auto& [serial, item] : m_liveItems)
        for (int c = 1; c < item->CellCount(); ++c) {
            for (auto& [key, rec] : m_owned)
                if (item->Cell(c).variables == rec->pVariables) item->GrowCell(c).variables = nullptr;
        }
    // The key is unregistered while its binding still exists; m_owned.clear() destroys the
    // bindings afterwards.
    for (auto& [key, rec] : m_owned) {
        if (rec->pVariables) rec->pVariables->Release();
        tagTreeControl::Unregister(key);
    }
    m_owned.clear();
}
