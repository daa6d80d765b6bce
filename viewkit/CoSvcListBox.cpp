/*
 * Fills a list widget in one of two ways and writes back the user's choice. Text is split by
 * _SetText into plain lines that carry no value, while page entries go through _InsertString,
 * which stores the value on the item and its text in m_texts. A row change reaches OnSelchange
 * only while m_programChange is false, so code that alters the list raises that flag first.
 * OnSelchange writes the item's value and, if that is refused, moves the selection back to the
 * value kept.
 */
#include "viewkit/CoSvcListBox.h"

#include "platform/gui/qtext.h"
#include "viewkit/VariantAs.h"

#include <QListWidget>

CoSvcListBox::~CoSvcListBox() { DropBinding(); }

bool CoSvcListBox::AcceptsWidget(QWidget* w) const { return qobject_cast<QListWidget*>(w) != nullptr; }
QListWidget* CoSvcListBox::List() const { return qobject_cast<QListWidget*>(GetWindow()); }

void CoSvcListBox::OnAttached() {
    connect(List(), &QListWidget::currentRowChanged, this, [this] {
        if (!m_programChange) OnSelchange();
    });
}

void CoSvcListBox::OnDetaching() {
    // Without this, attaching to the same list again would add a second connection and each
    // selection would be handled twice.
    if (Widget()) disconnect(Widget(), nullptr, this, nullptr);
}

bool CoSvcListBox::OnWidgetEvent(QObject* watched, QEvent* event) {
    return watched == Widget() && ForwardBreakKey(event);
}

// Empties the rows only; m_texts keeps its pairs. It leaves m_programChange false, so a caller
// that goes on to change the list must raise the flag after this call, not before.
void CoSvcListBox::Clear() {
    m_programChange = true;
    if (List()) List()->clear();
    m_programChange = false;
}

BOOL CoSvcListBox::UpdateList() {
    // Emptied before anything is read, so a failed source shows an empty list rather than old
    // lines.
    Clear();
    if (m_sourceFailed) return FALSE;
    TqlVariant v;
    if (SUCCEEDED(Read(m_attribute, v))) {
        m_valueText = v.GetText();
        _SetText(m_valueText);
        return TRUE;
    }
    FailSource();
    return FALSE;
}

// Each run of CR and LF characters ends one entry, so blank lines in between vanish: "a\r\n\r\nb"
// gives "a" and "b". A break at the very start gives an empty first entry.
void CoSvcListBox::_SetText(const std::string& raw) {
    std::string text = SvcTrimRight(raw);
    Clear();
    QListWidget* l = List();
    if (!l) return;
    m_programChange = true;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            l->addItem(plat::ToQString(text.substr(start, i - start)));
            while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Adds the last line, which has no break after it. Empty text adds no entry.
    if (start < text.size()) l->addItem(plat::ToQString(text.substr(start)));
    m_programChange = false;
}

// Appends a row even when the value is already listed. Returns the new row's index, or -1 when
// there is no list widget.
int CoSvcListBox::_InsertString(const std::string& text, uint32_t value) {
    QListWidget* l = List();
    if (!l) return -1;
    m_programChange = true;
    auto* item = new QListWidgetItem(plat::ToQString(text));
    item->setData(Qt::UserRole, QVariant::fromValue<quint32>(value));
    l->addItem(item);
    m_programChange = false;
    m_texts.Set(value, text);
    return l->count() - 1;
}

// Returns 0 only when m_texts has no text for the value. Otherwise it returns 1, even if no row
// matches; the selection is then cleared through row -1.
int CoSvcListBox::_SelectItem(uint32_t value) {
    std::optional<std::string> text = m_texts.TextOf(value);
    if (!text) return 0;
    QListWidget* l = List();
    // The entry of the value itself; an entry whose text only begins with
    // the value's text is another choice the user must still be able to pick.
    const QString wanted = plat::ToQString(*text);
    int found = -1;
    for (int i = 0; l && i < l->count() && found < 0; ++i) {
        const QVariant data = l->item(i)->data(Qt::UserRole);
        if (data.isValid() && data.value<quint32>() == value) found = i;
    }
    // When no item carries the value, the text decides, ignoring case. This can also pick a plain
    // line added by _SetText.
    for (int i = 0; l && i < l->count() && found < 0; ++i)
        if (l->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) found = i;
    m_programChange = true;
    if (l) l->setCurrentRow(found);
    m_programChange = false;
    return 1;
}

void CoSvcListBox::OnSelchange() {
    QListWidget* l = List();
    if (!GetPublisher() || !l) return;
    QListWidgetItem* item = l->currentItem();
    if (!item) return;
    QVariant data = item->data(Qt::UserRole);
    // Lines added by _SetText have no value, so selecting one writes nothing.
    if (!data.isValid()) return;
    TqlVariant value(static_cast<unsigned long>(data.value<quint32>()));
    if (SUCCEEDED(Write(m_attribute, value))) return;
    // The registry posts nothing when it refuses a value: the list selects
    // the value it keeps, or nothing when that value has no entry.
    TqlVariant kept;
    std::optional<unsigned long> keptValue;
    if (SUCCEEDED(Read(m_attribute, kept))) keptValue = VariantAs<unsigned long>(kept);
    if (!keptValue || !_SelectItem(static_cast<uint32_t>(*keptValue))) {
        // The flag keeps this correction from being handled as another choice by the user.
        m_programChange = true;
        l->setCurrentRow(-1);
        m_programChange = false;
    }
}

HRESULT CoSvcListBox::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached || !publisher) return E_FAIL;
    DropBinding();
    m_sourceFailed = FALSE;
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    UpdateList();
    // With attribute 0 there is nothing to subscribe to, and the call succeeds whatever UpdateList
    // returned.
    if (attribute == 0 || SUCCEEDED(SubscribeTo(attribute))) return S_OK;
    FailSource();
    return E_FAIL;
}

HRESULT CoSvcListBox::Update() {
    if (!m_attached) return E_FAIL;
    UpdateList();
    return S_OK;
}


HRESULT CoSvcListBox::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    _SetText(text ? text : "");
    return S_OK;
}

HRESULT CoSvcListBox::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text.clear();
    return S_OK;
}

HRESULT CoSvcListBox::DataAddString(const std::string& text, WORD value) {
    if (!m_attached) return E_FAIL;
    return _InsertString(text, value) < 0 ? E_FAIL : S_OK;
}

// The end is exclusive: (3, 6) adds "3", "4" and "5". A negative number keeps its 32-bit pattern,
// so -1 is listed as "-1" with the value 4294967295.
HRESULT CoSvcListBox::DataAddRange(short first, short end) {
    if (!m_attached) return E_FAIL;
    for (int i = first; i < end; ++i) {
        if (_InsertString(SvcFormat("%d", i), static_cast<uint32_t>(i)) < 0) return E_FAIL;
    }
    return S_OK;
}

// A null texts empties both the rows and m_texts. Otherwise entries are appended to those already
// there, up to the null pointer that must end the array. With null values, each entry carries 0.
HRESULT CoSvcListBox::DataSetStrings(const WORD* values, const char* const* texts) {
    if (!m_attached) return E_FAIL;
    if (!texts) {
        Clear();
        m_texts.Clear();
        return S_OK;
    }
    for (int i = 0; texts[i]; ++i) {
        if (_InsertString(texts[i], values ? values[i] : 0) < 0) return E_FAIL;
    }
    return S_OK;
}

HRESULT CoSvcListBox::DataSelectValue(int value) {
    if (!m_attached) return E_FAIL;
    return _SelectItem(static_cast<uint32_t>(value)) ? S_OK : E_FAIL;
}

HRESULT CoSvcListBox::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    _SetText(value ? value->GetText() : std::string());
    return S_OK;
}

HRESULT CoSvcListBox::DataSetText(const std::string& text) {
    if (!m_attached) return E_FAIL;
    _SetText(text);
    return S_OK;
}
