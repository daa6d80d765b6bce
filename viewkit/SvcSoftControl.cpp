/*
 * Ties a Qt widget to a data publisher. AttachControl finds the widget by its ctrlId property;
 * BindReference then takes the publisher, calls Update and subscribes to the attribute. Messages
 * about the source arrive in WindowProc and lead to another Update or to the end of the binding.
 * Callers work through two nested interface objects, handed out by QueryInterface, that pass their
 * calls to the control. Many operations have no behaviour at this level: they answer E_NOTIMPL
 * while a widget is attached and E_FAIL otherwise.
 */
#include "viewkit/SvcSoftControl.h"

#include "platform/trim.h"
#include "viewkit/VariantAs.h"

#include "corelib/IPublisherHold.h"
#include "corelib/RegistryMessages.h"
#include "registry/AttributeIds.h"

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QKeyEvent>

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {
// Shared by all controls of the process; ForwardBreakKey posts to it, and does without it while it
// is null.
HWND g_mainWindow = nullptr;
// While no function is set, CommandAvailable answers true for every command.
std::function<bool(UINT)> g_commandAvailable;
}

// The result holds at most 511 characters; vsnprintf cuts what is longer and still ends the text
// with a zero.
std::string SvcFormat(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// The largest double has 309 digits before the point, so 400 bytes leave room for a sign, the
// point and 88 decimals. A negative d counts as 0.
std::string SvcFormatFixed(double x, int d) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", d < 0 ? 0 : d, x);
    return buf;
}

// Moves the decimal point d places to the left: 1234 with d = 2 gives 12.34. With d at 0 or below,
// x comes back unchanged.
double SvcUnscale(double x, int d) {
    for (int i = 0; i < d; ++i) x /= 10.0;
    return x;
}

QColor SvcColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

std::string SvcTrimRight(const std::string& text) { return plat::TrimRight(text, plat::kBlanksAndLineEnds); }

// The nested interface objects forward every operation to the control.
class SvcSoftControl::XViewkitCls final : public IViewkit {
public:
    explicit XViewkitCls(SvcSoftControl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    // References are not counted: the control owns this object and destroys it with itself, so an
    // interface pointer must not be used after the control is gone.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AttachControl(QWidget* p, int id) override { return m.AttachControl(p, id); }
    HRESULT AttachControl(QDialog* p, int id) override { return m.AttachControl(p, id); }
    HRESULT AttachWindow(QWidget* w) override { return m.AttachWindow(w); }
    HRESULT AttachWindow(HWND w) override { return m.AttachWindow(w); }
    HRESULT UnattachWindow() override { return m.UnattachWindow(); }
    HRESULT GetControlId(int* id) override { return m.GetControlId(id); }
    HRESULT SetDataSource(IDataPublisher* p, UINT a) override { return m.SetDataSource(p, a); }
    HRESULT SetControlId(int id) override { return m.SetControlId(id); }
    HRESULT Update() override { return m.Update(); }
    HRESULT SetValue(short v) override { return m.SetValue(v); }
    HRESULT SetValue(LONG v) override { return m.SetValue(v); }
    HRESULT SetValue(double v) override { return m.SetValue(v); }
    HRESULT SetValue(const char* t) override { return m.SetValue(t); }
    HRESULT EnableWindow(BOOL e) override { return m.EnableWindow(e); }
    HRESULT SetFocus() override { return m.SetFocus(); }
    HRESULT SetCheck(BOOL c) override { return m.SetCheck(c); }
    HRESULT ShowWindow(BOOL s) override { return m.ShowWindow(s); }
    HRESULT SetReadOnly(BOOL r) override { return m.SetReadOnly(r); }
    HRESULT IsWindowEnabled(BOOL* e) override { return m.IsWindowEnabled(e); }
    HRESULT Reserved(void* a) override { return m.Reserved(a); }
    HRESULT IsWindowVisible(BOOL* v) override { return m.IsWindowVisible(v); }
    HRESULT GetToolTipText(std::string& t) override { return m.GetToolTipText(t); }
    HRESULT GetWindowText(std::string& t) override { return m.GetWindowText(t); }
    HRESULT SetResourceInstance(HINSTANCE h) override { return m.SetResourceInstance(h); }
    HRESULT GetWindowRect(RECT* r) override { return m.GetWindowRect(r); }
    HRESULT GetClientRect(RECT* r) override { return m.GetClientRect(r); }
    HRESULT SetWindowPos(const RECT& r) override { return m.SetWindowPos(r); }
    HRESULT SetWindowPos(int x, int y, int cx, int cy) override { return m.SetWindowPos(x, y, cx, cy); }
    HRESULT SetSize(int cx, int cy) override { return m.SetSize(cx, cy); }
    HRESULT SetSize(const SIZE& s) override { return m.SetSize(s); }
    HRESULT HelpHitTest(DWORD* id, int x, int y) override { return m.HelpHitTest(id, x, y); }

private:
    SvcSoftControl& m;
};

// A separate object from XViewkitCls because the two interfaces share signatures: SetCheck(BOOL)
// leads to DataSetCheck here and to SetCheck there.
class SvcSoftControl::XControlDataCls final : public IControlData {
public:
    explicit XControlDataCls(SvcSoftControl& o) : m(o) {}
    // Asking the control lets a caller get from either interface to the other.
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AddString(const std::string& t, WORD v) override { return m.DataAddString(t, v); }
    HRESULT AddRange(short f, short e) override { return m.DataAddRange(f, e); }
    HRESULT SetStrings(const WORD* v, const char* const* t) override { return m.DataSetStrings(v, t); }
    HRESULT SelectValue(int v) override { return m.DataSelectValue(v); }
    HRESULT SetCheck(BOOL c) override { return m.DataSetCheck(c); }
    HRESULT SetRange(short a, short b) override { return m.DataSetRange(a, b); }
    HRESULT SetValue(TqlVariant* v) override { return m.DataSetValue(v); }
    HRESULT SetText(const std::string& t) override { return m.DataSetText(t); }
    HRESULT SetPos(short p) override { return m.DataSetPos(p); }
    HRESULT SetPos(WORD p) override { return m.DataSetPos(p); }

private:
    SvcSoftControl& m;
};

// The two references are bound to what the two pointers own. Members are initialised in the order
// of their declaration, so the class has to declare the pointers before the references.
SvcSoftControl::SvcSoftControl()
    : m_xViewkitPtr(std::make_unique<XViewkitCls>(*this)),
      m_xControlDataPtr(std::make_unique<XControlDataCls>(*this)),
      m_xViewkit(*m_xViewkitPtr),
      m_xControlData(*m_xControlDataPtr),
      m_msgWnd(std::make_unique<plat::FunctionWindow>(
          [this](UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); })) {}

SvcSoftControl::~SvcSoftControl() {
    // The soft view unattaches a control before deleting it; one deleted
    // while still bound must not leave subscriptions behind.
    DropBinding();
    if (m_wnd) m_wnd->removeEventFilter(this);
}

void SvcSoftControl::SetMainWindow(HWND window) { g_mainWindow = window; }
HWND SvcSoftControl::MainWindow() { return g_mainWindow; }
void SvcSoftControl::SetCommandAvailable(std::function<bool(UINT)> available) {
    g_commandAvailable = std::move(available);
}
bool SvcSoftControl::CommandAvailable(UINT command) { return !g_commandAvailable || g_commandAvailable(command); }

// IControlData is given out only by controls whose HasControlData says so. For an unknown id the
// caller's pointer is set to null, so no old value is left in it.
HRESULT SvcSoftControl::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IViewkit) {
        *out = static_cast<IViewkit*>(&m_xViewkit);
        return S_OK;
    }
    if (iid == IID_IControlData && HasControlData()) {
        *out = static_cast<IControlData*>(&m_xControlData);
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

bool SvcSoftControl::AcceptsWidget(QWidget*) const { return true; }

// Searches all descendants of parent, not just its direct children, and takes the first one with
// the id. A control holds one widget at a time, so a second attach fails until UnattachWindow. A
// failed attach changes nothing.
HRESULT SvcSoftControl::AttachControl(QWidget* parent, int id) {
    if (m_attached || !parent) return E_FAIL;
    QWidget* w = nullptr;
    for (QWidget* c : parent->findChildren<QWidget*>()) {
        QVariant v = c->property("ctrlId");
        // Without the isValid test a widget that has no ctrlId would read as 0 and be taken for id
        // 0.
        if (v.isValid() && v.toInt() == id) {
            w = c;
            break;
        }
    }
    if (!w || !AcceptsWidget(w)) return E_FAIL;
    m_wnd = w;
    w->installEventFilter(this);
    m_attached = TRUE;
    m_subclassed = TRUE;
    // Called last, so that the widget, the event filter and the attached flag are already in
    // place.
    OnAttached();
    return S_OK;
}

// The cast picks the QWidget overload; without it this function would call itself without end.
HRESULT SvcSoftControl::AttachControl(QDialog* parent, int id) { return AttachControl(static_cast<QWidget*>(parent), id); }
HRESULT SvcSoftControl::AttachWindow(QWidget*) { return E_NOTIMPL; }
HRESULT SvcSoftControl::AttachWindow(HWND) { return E_NOTIMPL; }

// The binding goes first and OnDetaching runs while m_wnd is still set, so it can still reach the
// widget. After this the control can be attached again.
HRESULT SvcSoftControl::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    DropBinding();
    OnDetaching();
    if (m_wnd) m_wnd->removeEventFilter(this);
    m_wnd = nullptr;
    m_attached = FALSE;
    m_subclassed = FALSE;
    return S_OK;
}

HRESULT SvcSoftControl::GetControlId(int* id) {
    if (!m_attached || !m_wnd) return E_FAIL;
    if (id) *id = m_wnd->property("ctrlId").toInt();
    return S_OK;
}

HRESULT SvcSoftControl::SetControlId(int id) {
    if (!m_attached || !m_wnd) return E_FAIL;
    m_wnd->setProperty("ctrlId", id);
    return S_OK;
}

// Does not ask the publisher for INotification, but does subscribe to the warning attribute.
HRESULT SvcSoftControl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    return BindReference(publisher, attribute, false, true);
}

HRESULT SvcSoftControl::Update() { return m_attached ? E_NOTIMPL : E_FAIL; }
// The number forms show "%d" and "%f" texts through the text form.
HRESULT SvcSoftControl::SetValue(short v) { return m_attached ? SetValue(SvcFormat("%d", v).c_str()) : E_FAIL; }
HRESULT SvcSoftControl::SetValue(LONG v) { return m_attached ? SetValue(SvcFormat("%d", v).c_str()) : E_FAIL; }
// "%f" writes six decimals, so 1.5 is passed on as 1.500000.
HRESULT SvcSoftControl::SetValue(double v) { return m_attached ? SetValue(SvcFormat("%f", v).c_str()) : E_FAIL; }
HRESULT SvcSoftControl::SetValue(const char*) { return m_attached ? E_NOTIMPL : E_FAIL; }

HRESULT SvcSoftControl::EnableWindow(BOOL enable) {
    if (!m_attached || !m_wnd) return E_FAIL;
    m_wnd->setEnabled(enable != FALSE);
    return S_OK;
}

HRESULT SvcSoftControl::SetFocus() {
    if (!m_attached || !m_wnd) return E_FAIL;
    m_wnd->setFocus(Qt::OtherFocusReason);
    return S_OK;
}

HRESULT SvcSoftControl::SetCheck(BOOL) { return m_attached ? E_NOTIMPL : E_FAIL; }

// Only labels with the same direct parent are looked at; a buddy label placed in another container
// keeps its state.
void ShowWithItsLabel(QWidget* control, bool show) {
    if (!control) return;
    control->setVisible(show);
    // The text that names the control goes and comes with it.
    if (QWidget* parent = control->parentWidget())
        for (QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == control) l->setVisible(show);
}

HRESULT SvcSoftControl::ShowWindow(BOOL show) {
    if (!m_attached || !m_wnd) return E_FAIL;
    ShowWithItsLabel(m_wnd, show == 1);
    return S_OK;
}

// Accepted without any effect here, where other operations would answer E_NOTIMPL.
HRESULT SvcSoftControl::SetReadOnly(BOOL) { return m_attached ? S_OK : E_FAIL; }

HRESULT SvcSoftControl::IsWindowEnabled(BOOL* enabled) {
    if (!m_attached || !m_wnd) return E_FAIL;
    if (enabled) *enabled = m_wnd->isEnabled() ? TRUE : FALSE;
    return S_OK;
}

HRESULT SvcSoftControl::Reserved(void*) { return m_attached ? E_NOTIMPL : E_FAIL; }

HRESULT SvcSoftControl::IsWindowVisible(BOOL* visible) {
    if (!m_attached || !m_wnd) return E_FAIL;
    if (visible) *visible = m_wnd->isVisible() ? TRUE : FALSE;
    return S_OK;
}

HRESULT SvcSoftControl::GetToolTipText(std::string& text) {
    if (!m_attached) return E_FAIL;
    if (!m_publisher) return E_FAIL;
    TqlVariant v;
    // A read that fails still gives S_OK with an empty text; HelpTextTip answers E_NOTIMPL for an
    // empty one.
    text = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
    return S_OK;
}

HRESULT SvcSoftControl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    // The caller's text is emptied even though the call reports E_NOTIMPL.
    text.clear();
    return E_NOTIMPL;
}

HRESULT SvcSoftControl::SetResourceInstance(HINSTANCE) { return E_NOTIMPL; }

// Screen coordinates, with right and bottom just outside the widget: one at 100, 50 that measures
// 80 by 20 gives 100, 50, 180, 70.
HRESULT SvcSoftControl::GetWindowRect(RECT* rect) {
    if (!m_attached || !m_wnd || !rect) return E_FAIL;
    QPoint tl = m_wnd->mapToGlobal(QPoint(0, 0));
    *rect = RECT{tl.x(), tl.y(), tl.x() + m_wnd->width(), tl.y() + m_wnd->height()};
    return S_OK;
}

HRESULT SvcSoftControl::GetClientRect(RECT* rect) {
    if (!m_attached || !m_wnd || !rect) return E_FAIL;
    *rect = RECT{0, 0, m_wnd->width(), m_wnd->height()};
    return S_OK;
}

// Turns edges into a size: 10, 20, 110, 50 becomes position 10, 20 with 100 by 30.
HRESULT SvcSoftControl::SetWindowPos(const RECT& r) { return SetWindowPos(r.left, r.top, r.right - r.left, r.bottom - r.top); }

HRESULT SvcSoftControl::SetWindowPos(int x, int y, int cx, int cy) {
    if (!m_attached || !m_wnd) return E_FAIL;
    // Qt takes this position relative to the parent widget, whereas GetWindowRect reports screen
    // coordinates, so for a child widget the two cannot be exchanged directly.
    m_wnd->setGeometry(x, y, cx, cy);
    return S_OK;
}

HRESULT SvcSoftControl::SetSize(int cx, int cy) {
    if (!m_attached || !m_wnd) return E_FAIL;
    m_wnd->resize(cx, cy);
    return S_OK;
}

HRESULT SvcSoftControl::SetSize(const SIZE& s) { return SetSize(s.cx, s.cy); }

// Takes a point in screen coordinates. It fails for a hidden widget, a point outside it, a missing
// publisher or a help id that cannot be read, and helpId is then left as it was.
HRESULT SvcSoftControl::HelpHitTest(DWORD* helpId, int x, int y) {
    if (!m_attached || !m_wnd || !m_wnd->isVisible()) return E_FAIL;
    RECT r;
    GetWindowRect(&r);
    // The right and bottom edges do not belong to the widget, which matches the rectangle from
    // GetWindowRect.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return E_FAIL;
    if (!m_publisher) return E_FAIL;
    TqlVariant v;
    if (FAILED(Read(ATTR_HelpId, v))) return E_FAIL;
    if (helpId) *helpId = static_cast<DWORD>(static_cast<LONG>(static_cast<long>(v)));
    return S_OK;
}

HRESULT SvcSoftControl::DataAddString(const std::string&, WORD) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataAddRange(short, short) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetStrings(const WORD*, const char* const*) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSelectValue(int) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetCheck(BOOL) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetRange(short, short) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetValue(TqlVariant*) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetText(const std::string&) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetPos(short) { return m_attached ? E_NOTIMPL : E_FAIL; }
HRESULT SvcSoftControl::DataSetPos(WORD) { return m_attached ? E_NOTIMPL : E_FAIL; }

LRESULT SvcSoftControl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == CoRegistryAttributeChangedMsg()) return OnDataSourceAttributeChange(wParam, lParam);
    if (msg == CoRegistryCloseAttributeMsg()) return OnDataSourceClose(wParam, lParam);
    return 0;
}

LRESULT SvcSoftControl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    // wParam 0 says that every attribute changed: a reason to read again,
    // like any other change; only a read that fails marks the source failed.
    if (!m_publisher) return E_FAIL;
    // The failed state is lifted before Update, so that a failure found during the update is not
    // wiped out afterwards.
    if (m_sourceFailed) {
        m_sourceFailed = FALSE;
        if (m_wnd) m_wnd->setEnabled(true);
    }
    Update();
    return S_OK;
}

// The publisher itself announces its end here, so the binding is forgotten without calling
// Unsubscribe or Release on it.
LRESULT SvcSoftControl::OnDataSourceClose(WPARAM, LPARAM) {
    ForgetBinding();
    return S_OK;
}

bool SvcSoftControl::OnWidgetEvent(QObject*, QEvent*) { return false; }

// OnWidgetEvent sees each event first, and its true keeps the event from the widget. Objects given
// to Watch come through here as well, so watched has to be compared where the difference matters.
bool SvcSoftControl::eventFilter(QObject* watched, QEvent* event) {
    if (OnWidgetEvent(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}

void SvcSoftControl::Watch(QObject* object) {
    if (object) object->installEventFilter(this);
}

// Exceptions from the publisher end here as E_FAIL, so callers have just one HRESULT to test and
// none passes up into the event handling of Qt.
HRESULT SvcSoftControl::Read(UINT attribute, TqlVariant& value) {
    if (!m_publisher) return E_FAIL;
    try {
        return m_publisher->GetAttribute(GetSafeHwnd(), static_cast<AttributeIdEnum>(attribute), value);
    } catch (const COleException&) {  // a publisher's conversion that failed
        return E_FAIL;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// Handles failures as Read does: a publisher that throws looks to the caller like one that answers
// E_FAIL.
HRESULT SvcSoftControl::Write(UINT attribute, TqlVariant& value) {
    if (!m_publisher) return E_FAIL;
    try {
        return m_publisher->SetAttribute(GetSafeHwnd(), static_cast<AttributeIdEnum>(attribute), value);
    } catch (const COleException&) {  // a publisher's conversion that failed
        return E_FAIL;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

// On failure value keeps what it held, so a caller can put a default there first. A value that
// does not convert to long counts as a failure too.
bool SvcSoftControl::ReadLong(UINT attribute, long& value) {
    TqlVariant v;
    if (FAILED(Read(attribute, v))) return false;
    std::optional<long> read = VariantAs<long>(v);
    if (read) value = *read;
    return read.has_value();
}

// A source marked as failed is not read again for a tip; the text then stays empty and the answer
// is E_NOTIMPL.
HRESULT SvcSoftControl::HelpTextTip(std::string& text) {
    if (!m_attached || !m_publisher) return E_FAIL;
    text.clear();
    TqlVariant v;
    if (!m_sourceFailed && SUCCEEDED(Read(ATTR_HelpString, v))) text = v.GetText();
    return text.empty() ? E_NOTIMPL : S_OK;
}

HRESULT SvcSoftControl::SubscribeTo(UINT attribute, int poll) {
    if (!m_publisher) return E_FAIL;
    HRESULT hr = m_publisher->Subscribe(GetSafeHwnd(), static_cast<AttributeIdEnum>(attribute), poll, 0);
    // Only granted subscriptions are noted, so DropBinding cancels exactly those.
    if (SUCCEEDED(hr)) m_subscribed.push_back(attribute);
    return hr;
}

// Subscriptions are cancelled before the publisher is released, and the hold is given up after the
// last call on it. All pointers end as null, so a second call does nothing, as when the destructor
// follows UnattachWindow.
void SvcSoftControl::DropBinding() {
    if (m_publisher) {
        for (UINT a : m_subscribed) m_publisher->Unsubscribe(GetSafeHwnd(), static_cast<AttributeIdEnum>(a));
        m_publisher->Release();
    }
    m_subscribed.clear();
    if (m_notification) m_notification->Release();
    m_notification = nullptr;
    m_publisher = nullptr;
    LetPublisher();
}

// The counterpart of DropBinding for a publisher that is closing: the pointers are dropped without
// a call on them, and just the hold is given back.
void SvcSoftControl::ForgetBinding() {
    m_subscribed.clear();
    m_notification = nullptr;
    m_publisher = nullptr;
    LetPublisher();
}

// An earlier hold is given back first, so at most one exists. A publisher without IPublisherHold
// is used without a hold, and m_hold stays null.
void SvcSoftControl::HoldPublisher(IDataPublisher* publisher) {
    LetPublisher();
    void* p = nullptr;
    if (publisher && SUCCEEDED(publisher->QueryInterface(IID_IPublisherHold, &p)) && p) {
        m_hold = static_cast<IPublisherHold*>(p);
        m_hold->Hold();
    }
}

void SvcSoftControl::LetPublisher() {
    // m_hold is emptied before Let runs, so a call that comes back here during Let finds nothing
    // and the hold is not given back twice.
    if (IPublisherHold* hold = std::exchange(m_hold, nullptr)) hold->Let();
}

// Replaces any earlier binding, even one to the same publisher. A null publisher just unbinds and
// is a success. With attribute 0 the publisher is kept and shown through Update, but nothing is
// subscribed.
HRESULT SvcSoftControl::BindReference(IDataPublisher* publisher, UINT attribute, bool askNotification,
                                      bool subscribeWarning) {
    if (!m_attached) return E_FAIL;
    DropBinding();
    m_sourceFailed = FALSE;
    m_publisher = publisher;
    m_attribute = attribute;
    if (!publisher) return S_OK;
    HoldPublisher(publisher);
    if (askNotification) {
        void* p = nullptr;
        if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &p))) m_notification = static_cast<INotification*>(p);
    }
    Update();
    if (attribute != 0) {
        // A poll value is passed for the main value alone; subscriptions to other attributes pass
        // 0.
        const int poll = attribute == ATTR_cvxValue ? PollsBoundValue() : 0;
        // The second subscription is tried only if the first succeeds. After a failure the
        // publisher stays bound, and a subscription already granted stays noted until DropBinding
        // cancels it.
        if (FAILED(SubscribeTo(attribute, poll)) || FAILED(SubscribeTo(ATTR_LSBDigits))) {
            FailSource();
            return E_FAIL;
        }
        // The result is ignored: a publisher without this attribute can still be bound.
        if (subscribeWarning) SubscribeTo(ATTR_cvxWarning);
    }
    return S_OK;
}

// Marks the source as failed and disables the control; the next attribute change message lifts
// both.
void SvcSoftControl::FailSource() {
    m_sourceFailed = TRUE;
    DisableWindow();
}

// Passes the Cancel and Pause keys on to the main window. True means that the key was one of
// these, even when there is no main window to receive it; other keys and events give false.
bool SvcSoftControl::ForwardBreakKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    UINT vk = k->key() == Qt::Key_Cancel ? VK_CANCEL : k->key() == Qt::Key_Pause ? VK_PAUSE : 0;
    if (!vk) return false;
    // Built like the lParam of WM_KEYDOWN, with a repeat count of 1 in the low word and the scan
    // code in bits 16 to 23: scan code 0x46 gives 0x460001.
    LPARAM flags = static_cast<LPARAM>(k->nativeScanCode() & 0xFF) << 16 | 1;
    // Posted, not sent, so the main window handles the key after the current event is done.
    if (g_mainWindow) ::PostMessage(g_mainWindow, WM_KEYDOWN, vk, flags);
    return true;
}

// Climbs from the widget's parent, not the widget itself, and takes the handle from the nearest
// ancestor that carries the property. The result is null when none does or no widget is attached.
HWND SvcSoftControl::ParentHwnd() const {
    for (QWidget* w = m_wnd ? m_wnd->parentWidget() : nullptr; w; w = w->parentWidget()) {
        QVariant v = w->property(kSvcPageHwndProperty);
        if (v.isValid()) return reinterpret_cast<HWND>(v.value<quintptr>());
    }
    return nullptr;
}
