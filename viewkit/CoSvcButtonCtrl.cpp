/*
 * Keeps a check state and a parameter in step in both directions. Binding subscribes to the
 * attribute and reads it once; after that a change notice or Update() reads it again through
 * CheckFromValue, while a click goes through OnClicked, which turns the check state into a value
 * that suits the parameter's data type. A failed write leads back to CheckFromValue, so the
 * publisher's value wins over the click. A widget must be attached before a source is bound.
 */
#include "viewkit/CoSvcButtonCtrl.h"
#include "viewkit/VariantAs.h"

#include "corelib/tqlEnumerators.h"
#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"

#include <QAbstractButton>
#include <QButtonGroup>

CoSvcButtonCtrl::~CoSvcButtonCtrl() { DropBinding(); }

bool CoSvcButtonCtrl::AcceptsWidget(QWidget* w) const { return qobject_cast<QAbstractButton*>(w) != nullptr; }
QAbstractButton* CoSvcButtonCtrl::Button() const { return qobject_cast<QAbstractButton*>(GetWindow()); }

// clicked comes from a click and not from setChecked, so showing a value in CheckFromValue never
// writes it back.
void CoSvcButtonCtrl::OnAttached() { connect(Button(), &QAbstractButton::clicked, this, &CoSvcButtonCtrl::OnClicked); }

void CoSvcButtonCtrl::OnDetaching() {
    // Without this, attaching the same widget again would run OnClicked twice for each click.
    if (Widget()) disconnect(Widget(), nullptr, this, nullptr);
}

bool CoSvcButtonCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    return watched == Widget() && ForwardBreakKey(event);
}

// A failed read leaves the button as it is; a value that does not convert to bool shows as
// unchecked.
void CoSvcButtonCtrl::CheckFromValue() {
    TqlVariant v;
    QAbstractButton* button = Button();
    if (!button || FAILED(Read(m_attribute, v))) return;
    const bool checked = VariantAs<bool>(v).value_or(false);
    // A radio button of an exclusive group ignores being unchecked; its
    // value still says it is not chosen (none of its group may be).
    QButtonGroup* group = button->group();
    if (!checked && button->isChecked() && group && group->exclusive()) {
        // Lifted for this one call only: if it stayed off, a later click could leave two buttons
        // of the group checked.
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

HRESULT CoSvcButtonCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    // Dropped while m_publisher and m_attribute still name the old binding. With a null publisher
    // or attribute 0 the button keeps its present check state.
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (publisher && attribute != 0) {
        SubscribeTo(attribute);
        CheckFromValue();
    }
    return S_OK;
}

HRESULT CoSvcButtonCtrl::Update() {
    if (!m_attached) return E_FAIL;
    if (GetPublisher()) CheckFromValue();
    return S_OK;
}

LRESULT CoSvcButtonCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    if (GetPublisher()) CheckFromValue();
    return 0;
}

void CoSvcButtonCtrl::OnClicked() {
    if (!GetPublisher() || m_attribute != ATTR_cvxValue || !Button()) return;
    long type = 0;
    if (!ReadLong(ATTR_AtomicDataType, type)) return;  // a type that cannot be read writes nothing
    bool checked = Button()->isChecked();
    TqlVariant value;
    if ((type >= 1 && type <= 7) || type == 16 || type == 17) {
        value = static_cast<long>(checked ? 1 : 0);
    } else if (type == 10) {
        // The list's order decides: with entries of values 5 and 9, checked writes 9 and unchecked
        // writes 5.
        tqlEnumerators list(GetPublisher(), GetSafeHwnd());
        value = static_cast<unsigned long>(list.GetValue(checked ? 1 : 0));
    } else {
        return;
    }
    // The registry posts nothing when it refuses a value: the box shows the
    // value it keeps.
    if (FAILED(Write(ATTR_cvxValue, value))) CheckFromValue();
}

void CoSvcButtonCtrl::SetCaption(const std::string& text) {
    if (Button()) Button()->setText(plat::ToQString(text));
}


HRESULT CoSvcButtonCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    SetCaption(text ? text : "");
    return S_OK;
}

HRESULT CoSvcButtonCtrl::SetCheck(BOOL check) {
    if (!m_attached) return E_FAIL;
    // Only 1 checks the button; another nonzero value such as 2 unchecks it.
    Button()->setChecked(check == 1);
    return S_OK;
}

HRESULT CoSvcButtonCtrl::GetToolTipText(std::string& text) {
    if (!m_attached || !GetPublisher()) return E_FAIL;
    TqlVariant v;
    if (FAILED(Read(ATTR_HelpString, v))) return E_FAIL;
    text = v.GetText();
    return S_OK;
}

HRESULT CoSvcButtonCtrl::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    SetCaption(value ? value->GetText() : std::string());
    return S_OK;
}

HRESULT CoSvcButtonCtrl::DataSetText(const std::string& text) {
    if (!m_attached) return E_FAIL;
    SetCaption(text);
    return S_OK;
}
