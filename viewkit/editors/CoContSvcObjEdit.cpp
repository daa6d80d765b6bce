/*
 * Hosts the program editor's frame inside a soft control's item. The frame object is made with the
 * control, but its window is created only when the control is attached to a widget, with the
 * module stored by SetResourceInstance; that call therefore has to come first. While attached, a
 * timer refreshes the frame's command states and resize events keep it the size of the item.
 * Detaching takes this down in reverse: timer, frame window, parent link, then the base class.
 */
#include "viewkit/editors/CoContSvcObjEdit.h"

#include "platform/gui/qtext.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

namespace {

// The help-edit mode's cursor: a red dot with its hot spot in the middle.
QCursor RedDotCursor() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 0, 0));
    // The circle spans 3.5 to 12.5 both ways, so its centre is at 8, 8, the hot spot given below.
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    p.end();
    return QCursor(pm, 8, 8);
}

}  // namespace

CoContSvcObjEdit::CoContSvcObjEdit() : m_frame(std::make_unique<CoSvcToolBarCtrl>()) {
    m_idle.setInterval(kIdleUpdateMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // Ticks are skipped while the item is hidden. The timer runs only after a successful
        // attach to a widget.
        if (Widget() && Widget()->isVisible() && m_frame) m_frame->OnIdleUpdateCmdUI(1);
    });
}

CoContSvcObjEdit::~CoContSvcObjEdit() {
    // Detaches while the frame still exists, since UnattachWindow works on it; the frame is
    // deleted afterwards.
    if (IsAttached()) UnattachWindow();
    m_frame.reset();
}

HRESULT CoContSvcObjEdit::SpecialExternalQueryInterface(const GUID& iid, void** out) {
    CoSvcObjEditCtrl* editor = m_frame ? m_frame->Editor() : nullptr;
    if (!editor) return E_FAIL;
    // Whatever failure code the editor gives, the caller sees E_FAIL.
    return editor->QueryInterfaceIProgSubscriber(iid, out) == S_OK ? S_OK : E_FAIL;
}

HRESULT CoContSvcObjEdit::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IProgSubscriber) return SpecialExternalQueryInterface(iid, out);
    if (iid == IID_IViewkit) {
        *out = GetViewkitInterface();
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CoContSvcObjEdit::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    if (FAILED(SvcSoftControl::AttachControl(parent, id))) return E_FAIL;
    if (!_Initialize()) {
        // The base class is attached by now but the timer is not running, so only the base's part
        // is undone and a later attach can try again.
        SvcSoftControl::UnattachWindow();
        return E_FAIL;
    }
    m_idle.start();
    return S_OK;
}

// From a dialog the item is taken over without a frame.
HRESULT CoContSvcObjEdit::AttachControl(QDialog* parent, int id) {
    if (IsAttached()) return E_FAIL;
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

bool CoContSvcObjEdit::_Initialize() {
    QWidget* item = Widget();
    if (!item || !m_frame) return false;
    // The editor is asked for after Create; a frame without one counts as a failure.
    return m_frame->Create(item, item->rect(), m_module) && m_frame->Editor();
}

void CoContSvcObjEdit::DestoryMyWindow() {
    // Stopped first so that no tick reaches a frame whose window is being destroyed.
    m_idle.stop();
    if (!m_frame) return;
    m_frame->PrepareToDestroyWindow();
    m_frame->DestroyWindow();
}

HRESULT CoContSvcObjEdit::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // m_frame owns the frame, while Qt deletes the children of a widget along with it. The parent
    // link must therefore be cut below, or the item's end would delete the frame a second time.
    DestoryMyWindow();
    // The frame leaves the item before the item is given back.
    if (m_frame) m_frame->setParent(nullptr);
    return SvcSoftControl::UnattachWindow();
}

HRESULT CoContSvcObjEdit::SetDataSource(IDataPublisher* publisher, UINT) {
    if (!IsAttached()) return E_FAIL;
    if (publisher) publisher->Release();  // binds nothing
    return E_NOTIMPL;
}

HRESULT CoContSvcObjEdit::SetValue(short value) { return SetValue(SvcFormat("%d", value).c_str()); }
HRESULT CoContSvcObjEdit::SetValue(LONG value) { return SetValue(SvcFormat("%d", static_cast<int>(value)).c_str()); }
// Numbers go through the text overload; 2.5 becomes "2.500000".
HRESULT CoContSvcObjEdit::SetValue(double value) { return SetValue(SvcFormat("%f", value).c_str()); }

HRESULT CoContSvcObjEdit::SetValue(const char* text) {
    if (!IsAttached()) return E_FAIL;
    Widget()->setWindowTitle(plat::ToQString(text ? text : ""));
    return S_OK;
}

HRESULT CoContSvcObjEdit::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "CContSvcObjEdit";
    return E_NOTIMPL;
}

HRESULT CoContSvcObjEdit::GetWindowText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text.clear();
    return S_OK;
}

HRESULT CoContSvcObjEdit::SetResourceInstance(HINSTANCE module) {
    m_module = module;
    // Without an editor the module is only remembered, and _Initialize passes it to Create.
    if (m_frame && m_frame->Editor()) {
        m_frame->Editor()->SetResourceModule(module);
        m_frame->Editor()->SetRedDotCursor(RedDotCursor());
    }
    return S_OK;
}

HRESULT CoContSvcObjEdit::HelpHitTest(DWORD* helpId, int x, int y) {
    if (!IsAttached()) return E_FAIL;
    const DWORD id = m_frame ? m_frame->DoHelpHitTest(x, y) : 0;
    // The hit test's 0xFFFFFFFF counts as no help, just like 0: the caller gets the id 0 and
    // E_NOTIMPL.
    const DWORD shown = id == 0xFFFFFFFFu ? 0 : id;
    if (helpId) *helpId = shown;
    return shown != 0 ? S_OK : E_NOTIMPL;
}

bool CoContSvcObjEdit::OnWidgetEvent(QObject* watched, QEvent* event) {
    // The parent test leaves the frame alone when it does not sit in the item, as after attaching
    // to a dialog. The base class gets the event in either case.
    if (watched == Widget() && event->type() == QEvent::Resize && m_frame && m_frame->parentWidget() == Widget())
        m_frame->setGeometry(Widget()->rect());
    return SvcSoftControl::OnWidgetEvent(watched, event);
}
