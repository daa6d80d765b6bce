/*
 * Keeps a list of hidden proxy windows, each owning one pop-up, and looks them up by kind. Closing
 * and removing differ: Close destroys the pop-up's window but keeps the object, so a later Show
 * creates the window again, while WM_CLOSE sent to a proxy leads through RemoveWindow to the
 * deletion of proxy and pop-up. Since a proxy can vanish that way, its pointer must not be held
 * across calls that may close it.
 */
#include "projmodel/programs/PrgWndCtrl.h"

#include "viewkit/tqlSoftViewDialog.h"

#include <algorithm>

PrgWndProxy::PrgWndProxy(PrgWndCtrl* control, std::unique_ptr<tqlSoftViewDialog> popup, int kind)
    : plat::Window("HiddenWnd", false), m_nKind(kind), m_pPopUp(std::move(popup)), m_pControl(control) {}

PrgWndProxy::~PrgWndProxy() {
    m_pPopUp.reset();
    m_bShown = FALSE;
}

BOOL PrgWndProxy::Show() {
    if (!m_pPopUp) return FALSE;
    if (m_bShown) {
        m_pPopUp->Display();
        return TRUE;
    }
    if (!m_pPopUp->CreateMe(Handle(), m_pControl ? m_pControl->GetResourceModule() : nullptr)) return FALSE;
    // Set only after the window was made, so a failed creation is tried again on the next Show.
    m_bShown = TRUE;
    return TRUE;
}

BOOL PrgWndProxy::Close() {
    if (!m_bShown) return TRUE;
    if (!m_pPopUp) return FALSE;
    m_pPopUp->Close();
    m_bShown = FALSE;
    return TRUE;
}

BOOL PrgWndProxy::SubRoutineFirstChangeMapping(IViewkit* control) {
    return m_pPopUp && m_pPopUp->SubRoutineFirstChangeMapping(control) ? TRUE : FALSE;
}

LRESULT PrgWndProxy::WindowProc(UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE) OnClose();  // this proxy is gone afterwards
    return 0;
}

void PrgWndProxy::OnClose() {
    // RemoveWindow deletes this object, so no member may be touched after the call; WindowProc
    // then returns a constant.
    if (m_pControl) m_pControl->RemoveWindow(this);
}

PrgWndCtrl::~PrgWndCtrl() { DeleteAll(); }

void PrgWndCtrl::DetachFromContainer() {
    for (const auto& p : m_proxies)
        if (tqlSoftViewDialog* popup = p->GetPopUp()) {
            popup->SetComParameters(nullptr);
            if (CSoftView* view = popup->View()) view->SetUApp(nullptr);
        }
}

void PrgWndCtrl::DeleteAll() {
    // The windows close while every proxy is still listed; the result is ignored, because the list
    // is cleared in any case.
    CloseAll();
    m_proxies.clear();
}

BOOL PrgWndCtrl::AddWindow(HINSTANCE resource, std::unique_ptr<tqlSoftViewDialog> popup, int kind) {
    m_hResource = resource;
    if (!popup || !IsKindFree(kind)) return FALSE;
    m_proxies.push_back(std::make_unique<PrgWndProxy>(this, std::move(popup), kind));
    return TRUE;
}

BOOL PrgWndCtrl::DisplayWindow(int kind) {
    PrgWndProxy* proxy = FindProxy(kind);
    return proxy ? proxy->Show() : TRUE;
}

BOOL PrgWndCtrl::DisplayAll() {
    // A pop-up may close itself while it is shown: walk a snapshot.
    std::vector<int> kinds;
    for (const auto& p : m_proxies) kinds.push_back(p->GetKind());
    // Each kind is looked up again, as showing one pop-up may have removed another. With kinds 1,
    // 2 and 3, if 2 goes while 1 is shown, 3 is still shown; a failed Show ends the walk.
    for (int kind : kinds)
        if (PrgWndProxy* proxy = FindProxy(kind); proxy && !proxy->Show()) return FALSE;
    return TRUE;
}

BOOL PrgWndCtrl::CloseAll() {
    for (const auto& p : m_proxies)
        if (!p->Close()) return FALSE;
    return TRUE;
}

BOOL PrgWndCtrl::SubRoutineFirstChangeMapping(int kind, IViewkit* control) {
    PrgWndProxy* proxy = FindProxy(kind);
    return proxy ? proxy->SubRoutineFirstChangeMapping(control) : FALSE;
}

BOOL PrgWndCtrl::RemoveWindow(PrgWndProxy* proxy) {
    if (!proxy) return FALSE;
    auto it = std::find_if(m_proxies.begin(), m_proxies.end(), [proxy](const auto& p) { return p.get() == proxy; });
    if (it == m_proxies.end()) return FALSE;
    // Unlisted first, then deleted: the pop-up's teardown may ask the list.
    std::unique_ptr<PrgWndProxy> gone = std::move(*it);
    m_proxies.erase(it);
    gone.reset();
    return TRUE;
}

PrgWndProxy* PrgWndCtrl::FindProxy(int kind) const {
    // -1 is the kind of a proxy that was given none, so it matches nothing.
    if (kind == -1) return nullptr;
    for (const auto& p : m_proxies)
        if (p->GetKind() == kind) return p.get();
    return nullptr;
}

int PrgWndCtrl::KindOfControl(UINT controlId) {
    switch (controlId) {
    case kIoGridControl: return kKindIO;
    case kVariablesTreeControl: return kKindVariables;
    case kOperatorGridControl: return kKindOperators;
    // The kinds start at 1, which leaves 0 free to mean no pop-up.
    default: return 0;
    }
}
