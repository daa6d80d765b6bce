/*
 * Puts a push button over an attached window item and reports its press and release to the data
 * publisher's notification interface, so that an action lasts as long as the button is held. Qt's
 * pressed and released signals lead to OnLButtonDown and OnLButtonUp, which share the m_held flag.
 * Anything that could cut a hold short, such as lost focus, hiding, disabling, rebinding,
 * detaching or destruction, goes through OnLButtonUp too, and does so before the binding or the
 * button is given up.
 */
#include "viewkit/CoSvcActionButtonCtrl.h"

#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

// The release goes out first, while the notification interface is still bound; the button goes
// last.
CoSvcActionButtonCtrl::~CoSvcActionButtonCtrl() {
    OnLButtonUp();
    DropBinding();
    DeleteButton();
}

void CoSvcActionButtonCtrl::DeleteButton() {
    // The button's own destructor still sends events (the focus it lets
    // go) through this control's filter: it is forgotten first.
    SvcButton* button = m_button.data();
    m_button.clear();
    delete button;
}

int CoSvcActionButtonCtrl::ItemId() const { return Widget() ? Widget()->property("ctrlId").toInt() : 0; }

// The inner button carries kButtonId, but notifications carry the item's own id, read by ItemId
// from the outer widget.
void CoSvcActionButtonCtrl::OnAttached() {
    m_button = new SvcButton(QStringLiteral("KQZ?"), Widget());
    m_button->setProperty("ctrlId", kButtonId);
    m_button->setGeometry(0, 0, Widget()->width(), Widget()->height());
    m_button->show();
    connect(m_button, &QAbstractButton::pressed, this, &CoSvcActionButtonCtrl::OnLButtonDown);
    connect(m_button, &QAbstractButton::released, this, &CoSvcActionButtonCtrl::OnLButtonUp);
    Watch(m_button);
}

void CoSvcActionButtonCtrl::OnDetaching() {
    OnLButtonUp();
    DeleteButton();
}

HRESULT CoSvcActionButtonCtrl::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    OnLButtonUp();  // before the notification interface goes with the binding
    return SvcSoftControl::UnattachWindow();
}

// A second press during a hold is ignored, so one hold sends one LeftButtonDown.
void CoSvcActionButtonCtrl::OnLButtonDown() {
    if (m_held) return;
    m_held = true;
    if (Notification()) Notification()->LeftButtonDown(static_cast<UINT>(ItemId()), 0);
}

// May be called at any time: without a hold it does nothing. The flag is cleared before the call
// out, so a nested call during LeftButtonUp returns at once and the release is not sent twice.
void CoSvcActionButtonCtrl::OnLButtonUp() {
    if (!m_held) return;
    m_held = false;
    if (Notification()) Notification()->LeftButtonUp(static_cast<UINT>(ItemId()), 0);
}

bool CoSvcActionButtonCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (watched == Widget() && m_button) m_button->setGeometry(0, 0, Widget()->width(), Widget()->height());
            return false;
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
        case QEvent::UngrabMouse:
            OnLButtonUp();
            // setDown emits no released signal, so it only corrects the button's look; the
            // notification has already gone out through OnLButtonUp.
            if (m_button && m_button->isDown()) m_button->setDown(false);
            return false;
        case QEvent::KeyPress:
            // Esc ends the hold as letting go of the button does; Pause and
            // Ctrl+Break go on to the main window's immediate stop.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_held) {
                OnLButtonUp();
                if (m_button && m_button->isDown()) m_button->setDown(false);
                return true;
            }
            return ForwardBreakKey(event);
        case QEvent::EnabledChange:
            if (!static_cast<QWidget*>(watched)->isEnabled()) OnLButtonUp();
            return false;
        case QEvent::ToolTip:
            if (watched == m_button.data()) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plat::ToQString(ToolTipNotifyText()),
                                   m_button);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Without a publisher the fixed text stands; with one, a failed read gives an empty text.
std::string CoSvcActionButtonCtrl::ToolTipNotifyText() {
    std::string text = "?KQZ?";
    if (GetPublisher()) {
        TqlVariant v;
        text = SUCCEEDED(Read(ATTR_HelpString, v)) ? v.GetText() : std::string();
    }
    // The limit counts bytes: a text of 100 bytes keeps its first 79.
    if (text.size() > 79) text.resize(79);
    return text;
}

HRESULT CoSvcActionButtonCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    // A hold in progress ends at the old publisher, before its binding is dropped.
    OnLButtonUp();
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (publisher) {
        void* p = nullptr;
        if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &p))) SetNotification(static_cast<INotification*>(p));
        // Attribute 0 binds the publisher for notifications without subscribing to an attribute.
        if (attribute != 0) SubscribeTo(attribute);
    }
    return S_OK;
}

HRESULT CoSvcActionButtonCtrl::Update() { return m_attached ? S_OK : E_FAIL; }
LRESULT CoSvcActionButtonCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) { return 0; }

HRESULT CoSvcActionButtonCtrl::EnableWindow(BOOL enable) {
    if (!m_attached) return E_FAIL;
    if (!enable) OnLButtonUp();
    return SvcSoftControl::EnableWindow(enable);
}

HRESULT CoSvcActionButtonCtrl::ShowWindow(BOOL show) {
    if (!m_attached) return E_FAIL;
    // Any value but 1 ends the hold, even a nonzero one such as 5.
    if (show != 1) OnLButtonUp();
    return SvcSoftControl::ShowWindow(show);
}


HRESULT CoSvcActionButtonCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    // The item's own text, which is not drawn; the button keeps its caption.
    Widget()->setProperty("ctrlText", plat::ToQString(text ? text : ""));
    return S_OK;
}

HRESULT CoSvcActionButtonCtrl::DataSetValue(TqlVariant* value) {
    return SetValue(value ? value->GetText().c_str() : "");
}

// Unlike SetValue and DataSetValue, this changes the caption drawn on the button.
HRESULT CoSvcActionButtonCtrl::DataSetText(const std::string& text) {
    if (!m_attached) return E_FAIL;
    if (m_button) m_button->setText(plat::ToQString(text));
    return S_OK;
}
