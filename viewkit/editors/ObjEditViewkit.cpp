/*
 * Answers the general control interface for an owner object by forwarding to the hooks it supplied
 * and to the widget they return. Window() is the gate for most operations: once UnattachWindow has
 * run it gives null, and they answer E_FAIL. The SetValue overloads meet in ShowText, which hands
 * the formatted text to the owner. The data source is only held and released here, never read.
 */
#include "viewkit/editors/ObjEditViewkit.h"

#include "viewkit/SvcSoftControl.h"

#include <QWidget>

// Releases a source still held if UnattachWindow was never called; the detach hook does not run on
// this path.
ObjEditViewkit::~ObjEditViewkit() { DropSource(); }

QWidget* ObjEditViewkit::Window() const { return m_attached && m_hooks.window ? m_hooks.window() : nullptr; }

HRESULT ObjEditViewkit::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // No AddRef is needed, since this object's count is a constant 1; other ids go to the owner's
    // query hook.
    if (iid == IID_IViewkit) {
        *out = static_cast<IViewkit*>(this);
        return S_OK;
    }
    return m_hooks.query ? m_hooks.query(iid, out) : E_NOINTERFACE;
}

void ObjEditViewkit::DropSource() {
    if (!m_source) return;
    // Nothing was subscribed: the source is only let go.
    m_source->Release();
    m_source = nullptr;
    m_attribute = 0;
}

// The flag is cleared last, so Window() still works inside the detach hook. A second call answers
// E_FAIL.
HRESULT ObjEditViewkit::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    DropSource();
    if (m_hooks.detach) m_hooks.detach();
    m_attached = FALSE;
    return S_OK;
}

HRESULT ObjEditViewkit::GetControlId(int* id) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    if (id) *id = w->property("ctrlId").toInt();
    return S_OK;
}

HRESULT ObjEditViewkit::SetControlId(int id) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    w->setProperty("ctrlId", id);
    return S_OK;
}

HRESULT ObjEditViewkit::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    // No AddRef is made here although DropSource releases, so the caller hands over a reference.
    // Setting the same publisher again changes only the attribute, because releasing it first
    // could leave a dead pointer.
    if (publisher != m_source) DropSource();
    m_source = publisher;
    m_attribute = attribute;
    return S_OK;
}

HRESULT ObjEditViewkit::ShowText(const std::string& text) {
    if (!Window()) return E_FAIL;
    if (m_hooks.setText) m_hooks.setText(text);
    return S_OK;
}

HRESULT ObjEditViewkit::SetValue(short value) { return ShowText(SvcFormat("%d", value)); }
HRESULT ObjEditViewkit::SetValue(LONG value) { return ShowText(SvcFormat("%d", static_cast<int>(value))); }
HRESULT ObjEditViewkit::SetValue(double value) { return ShowText(SvcFormat("%f", value)); }
HRESULT ObjEditViewkit::SetValue(const char* text) { return ShowText(text ? text : ""); }

HRESULT ObjEditViewkit::EnableWindow(BOOL enable) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    w->setEnabled(enable != 0);
    return S_OK;
}

HRESULT ObjEditViewkit::SetFocus() {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    w->setFocus();
    return S_OK;
}

HRESULT ObjEditViewkit::ShowWindow(BOOL show) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    // Only the value 1 shows the widget, whereas EnableWindow accepts any nonzero value.
    w->setVisible(show == 1);
    return S_OK;
}

HRESULT ObjEditViewkit::IsWindowEnabled(BOOL* enabled) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    if (enabled) *enabled = w->isEnabled();
    return S_OK;
}

HRESULT ObjEditViewkit::IsWindowVisible(BOOL* visible) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    if (visible) *visible = w->isVisible();
    return S_OK;
}

HRESULT ObjEditViewkit::GetToolTipText(std::string& text) {
    if (!m_attached) return E_FAIL;
    // The name is filled in even though the result is a failure code.
    text = m_hooks.tipName;
    return E_NOTIMPL;
}

HRESULT ObjEditViewkit::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text.clear();
    return S_OK;
}

HRESULT ObjEditViewkit::GetWindowRect(RECT* rect) {
    QWidget* w = Window();
    if (!w || !rect) return E_FAIL;
    // Screen coordinates, with right and bottom exclusive: an 80 by 20 widget at (100, 50) gives
    // {100, 50, 180, 70}. SetWindowPos takes parent coordinates instead.
    const QPoint tl = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
    return S_OK;
}

HRESULT ObjEditViewkit::GetClientRect(RECT* rect) {
    QWidget* w = Window();
    if (!w || !rect) return E_FAIL;
    *rect = RECT{0, 0, w->width(), w->height()};
    return S_OK;
}

// Turns edges into a size: {10, 20, 110, 50} becomes position (10, 20), size 100 by 30.
HRESULT ObjEditViewkit::SetWindowPos(const RECT& r) { return SetWindowPos(r.left, r.top, r.right - r.left, r.bottom - r.top); }

HRESULT ObjEditViewkit::SetWindowPos(int x, int y, int cx, int cy) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    w->setGeometry(x, y, cx, cy);
    return S_OK;
}

HRESULT ObjEditViewkit::SetSize(int cx, int cy) {
    QWidget* w = Window();
    if (!w) return E_FAIL;
    w->resize(cx, cy);
    return S_OK;
}

HRESULT ObjEditViewkit::SetSize(const SIZE& size) { return SetSize(size.cx, size.cy); }

HRESULT ObjEditViewkit::HelpHitTest(DWORD* helpId, int x, int y) {
    if (!m_attached) return E_FAIL;
    const DWORD id = m_hooks.helpHitTest ? m_hooks.helpHitTest(x, y) : 0;
    // Id 0 means no help, and is written out too.
    if (helpId) *helpId = id;
    return id != 0 ? S_OK : E_NOTIMPL;
}
