/*
 * Pairs the entries of a list with 32-bit values and keeps the selected entry in step with a bound
 * attribute. _Initialize does the showing: it fills the list if m_filled is not set, then selects
 * the entry of the value read. _InsertString stores each value in the item's data, which
 * OnSelchange writes, and in m_texts, through which _SelectItem gets from a value to its entry. A
 * value that m_texts does not know gets a marked item of its own, which is removed before the list
 * is next added to or shown.
 */
#include "viewkit/CoSvcComboBoxCtrl.h"
#include "viewkit/VariantAs.h"

#include "corelib/tqlEnumerators.h"
#include "platform/gui/qtext.h"

#include <QComboBox>

CoSvcComboBoxCtrl::~CoSvcComboBoxCtrl() { ClosePublisher(); }

bool CoSvcComboBoxCtrl::AcceptsWidget(QWidget* w) const { return qobject_cast<QComboBox*>(w) != nullptr; }
QComboBox* CoSvcComboBoxCtrl::Combo() const { return qobject_cast<QComboBox*>(GetWindow()); }

void CoSvcComboBoxCtrl::OnAttached() {
    Combo()->clear();
    // activated is the user's choice only, never a selection the program makes.
    connect(Combo(), &QComboBox::activated, this, &CoSvcComboBoxCtrl::OnSelchange);
}

void CoSvcComboBoxCtrl::OnDetaching() {
    if (Widget()) disconnect(Widget(), nullptr, this, nullptr);
}

HRESULT CoSvcComboBoxCtrl::UnattachWindow() {
    if (!m_attached) return E_FAIL;
    return SvcSoftControl::UnattachWindow();
}

bool CoSvcComboBoxCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    return watched == Widget() && ForwardBreakKey(event);
}

namespace {

// The role that marks the item showing a value the list names by no entry.
constexpr int kHeldValueRole = Qt::UserRole + 1;

void DropHeldValueItem(QComboBox* c) {
    if (!c) return;
    // Backwards, because removing an item moves down the indexes of those after it.
    for (int i = c->count() - 1; i >= 0; --i)
        if (c->itemData(i, kHeldValueRole).toBool()) c->removeItem(i);
}

}  // namespace

// Entries added by the page also set m_filled, so _Initialize leaves them in place. Returns the
// new entry's index, or -1 without a combo box.
int CoSvcComboBoxCtrl::_InsertString(const std::string& text, uint32_t value) {
    m_filled = TRUE;
    QComboBox* c = Combo();
    if (!c) return -1;
    DropHeldValueItem(c);
    c->addItem(plat::ToQString(text), QVariant::fromValue<quint32>(value));
    m_texts.Set(value, text);
    return c->count() - 1;
}

// Returns 1 when m_texts knows the value, even if no item has that text and the selection is
// cleared; 0 leaves the selection alone. The text is matched without regard to case.
int CoSvcComboBoxCtrl::_SelectItem(uint32_t value) {
    std::optional<std::string> text = m_texts.TextOf(value);
    if (!text) return 0;
    QComboBox* c = Combo();
    int index = c ? c->findText(plat::ToQString(*text), Qt::MatchFixedString) : -1;
    if (c) c->setCurrentIndex(index);
    return 1;
}

void CoSvcComboBoxCtrl::_Initialize() {
    QComboBox* c = Combo();
    if (!GetPublisher()) {
        m_filled = FALSE;
        if (c) c->clear();
        return;
    }
    TqlVariant v;
    uint32_t value = 0;
    std::optional<unsigned long> held;
    if (SUCCEEDED(Read(m_attribute, v))) held = VariantAs<unsigned long>(v);
    // Tells a value of 0 from one that could not be read: only a value that was read may get a
    // number item below.
    const bool read = held.has_value();
    value = static_cast<uint32_t>(held.value_or(0));
    if (!m_filled) {
        if (c) c->clear();
        tqlEnumerators list(GetPublisher(), GetSafeHwnd());
        for (int i = 0; i < list.GetSize(); ++i) _InsertString(list[i], static_cast<uint32_t>(list.GetValue(i)));
    }
    DropHeldValueItem(c);
    if (!_SelectItem(value) && read && c) {
        // A value the list names by no entry (a new project's drive type 0,
        // one another family's list names) is shown as its number, as a
        // file writes it, never as an entry the parameter does not hold.
        c->addItem(QString::number(value), QVariant::fromValue<quint32>(value));
        // With entries for 0, 1 and 2 and a held 7, the item "7" lands at index 3. It bypasses
        // _InsertString, so m_texts does not learn 7 as a listed value.
        c->setItemData(c->count() - 1, true, kHeldValueRole);
        c->setCurrentIndex(c->count() - 1);
    }
}

HRESULT CoSvcComboBoxCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    // Entries the page added beforehand stay, as m_filled is still set; a null publisher empties
    // the list.
    _Initialize();
    if (publisher && attribute != 0) SubscribeTo(attribute);
    return S_OK;
}

HRESULT CoSvcComboBoxCtrl::Update() {
    if (!m_attached) return E_FAIL;
    _Initialize();
    return S_OK;
}

LRESULT CoSvcComboBoxCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    if (!GetPublisher()) return E_FAIL;
    // Makes _Initialize read the selection list again along with the value; entries the page added
    // are replaced too.
    m_filled = FALSE;
    _Initialize();
    return 0;
}

void CoSvcComboBoxCtrl::OnSelchange(int index) {
    QComboBox* c = Combo();
    if (!GetPublisher() || !c || index < 0) return;
    QVariant data = c->itemData(index);
    // An item without data, such as text typed into an editable box, has no value to write.
    if (!data.isValid()) return;
    TqlVariant value(static_cast<unsigned long>(data.value<quint32>()));
    // The registry posts nothing when it refuses a value: the box selects
    // the value it keeps.
    if (FAILED(Write(m_attribute, value))) _Initialize();
    // an entry chosen: the number of the value held before is no choice
    else if (!c->itemData(index, kHeldValueRole).toBool()) DropHeldValueItem(c);
}


HRESULT CoSvcComboBoxCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    QComboBox* c = Combo();
    if (c->isEditable()) c->setEditText(plat::ToQString(text ? text : ""));
    else c->setPlaceholderText(plat::ToQString(text ? text : ""));
    return S_OK;
}

HRESULT CoSvcComboBoxCtrl::DataAddString(const std::string& text, WORD value) {
    if (!m_attached) return E_FAIL;
    return _InsertString(text, value) < 0 ? E_FAIL : S_OK;
}

// end is not included: 3 and 6 add 3, 4 and 5. A negative number keeps its text but is stored as
// unsigned, -1 as 4294967295; DataSelectValue casts the same way, so it still finds it.
HRESULT CoSvcComboBoxCtrl::DataAddRange(short first, short end) {
    if (!m_attached) return E_FAIL;
    for (int i = first; i < end; ++i) {
        if (_InsertString(SvcFormat("%d", i), static_cast<uint32_t>(i)) < 0) return E_FAIL;
    }
    return S_OK;
}

// texts must end with a null pointer, and values, if given, must be at least as long; without
// values each entry carries 0. Entries are appended to those present. Null texts empties the list,
// and the next _Initialize fills it from the publisher.
HRESULT CoSvcComboBoxCtrl::DataSetStrings(const WORD* values, const char* const* texts) {
    if (!m_attached) return E_FAIL;
    if (!texts) {
        Combo()->clear();
        m_texts.Clear();
        m_filled = FALSE;
        return S_OK;
    }
    for (int i = 0; texts[i]; ++i) {
        if (_InsertString(texts[i], values ? values[i] : 0) < 0) return E_FAIL;
    }
    return S_OK;
}

HRESULT CoSvcComboBoxCtrl::DataSelectValue(int value) {
    if (!m_attached) return E_FAIL;
    return _SelectItem(static_cast<uint32_t>(value)) ? S_OK : E_FAIL;
}
