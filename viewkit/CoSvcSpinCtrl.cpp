/*
 * Steps through a list of texts, each with a value, one row at a time. The entries come from
 * DataAddString or, if none were added, from the parameter's units object in _Initialize. m_texts
 * and m_values are indexed by entry, and m_indexOf leads from a value to its entry. Values from
 * the parameter or the program pass through that map and are only shown; an arrow click goes
 * through Step, which also writes.
 */
#include "viewkit/CoSvcSpinCtrl.h"
#include "viewkit/VariantAs.h"

#include "corelib/IUnitsObject.h"
#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"

#include <QSignalBlocker>
#include <QSpinBox>

CoSvcSpinCtrl::~CoSvcSpinCtrl() {
    // The binding ends before the child widgets go, as a change notification would still use the
    // list.
    DropBinding();
    delete m_list.data();
    delete m_spin.data();
}

void CoSvcSpinCtrl::OnAttached() {
    QWidget* w = Widget();
    m_list = new SvcColorListBox(w);
    m_list->setProperty("ctrlId", kListId);
    m_spin = new QSpinBox(w);
    m_spin->setProperty("ctrlId", kSpinId);
    // Only the arrows count: the box sits at 0 and every click is a delta of one.
    m_spin->setRange(-1, 1);
    m_spin->setValue(0);
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The arrows are as wide as the item is high, up to 18: an item of 100 by 24 gives a list 82
    // wide and arrows 18 wide at x 82; one 16 high gives arrows 16 wide. The resize handler uses
    // the same split, so the two must be changed together.
    int arrows = std::min(w->height(), 18);
    m_list->setGeometry(0, 0, std::max(0, w->width() - arrows), w->height());
    m_spin->setGeometry(std::max(0, w->width() - arrows), 0, arrows, w->height());
    m_list->show();
    m_spin->show();
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        if (v == 0) return;
        {
            // Back to 0 without a signal, so the next click is again a change. Left at 1, the box
            // would be at its maximum and a second click upwards would emit nothing.
            QSignalBlocker block(m_spin);
            m_spin->setValue(0);
        }
        Step(v);
    });
}

void CoSvcSpinCtrl::OnDetaching() {
    delete m_list.data();
    delete m_spin.data();
}

bool CoSvcSpinCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Resize && m_list && m_spin) {
        QWidget* w = Widget();
        int arrows = std::min(w->height(), 18);
        m_list->setGeometry(0, 0, std::max(0, w->width() - arrows), w->height());
        m_spin->setGeometry(std::max(0, w->width() - arrows), 0, arrows, w->height());
    }
    return false;
}

uint32_t CoSvcSpinCtrl::ReadValue() {
    long v = 0;
    // A failed read counts as value 0. A negative number wraps, -1 becoming 4294967295, and entry
    // values are converted in the same way, so the two still match.
    return ReadLong(m_attribute, v) ? static_cast<uint32_t>(v) : 0;
}

void CoSvcSpinCtrl::_SetText(const std::string& text) {
    if (!m_list) return;
    m_list->clear();
    m_list->insertItem(0, plat::ToQString(text));
}

// Adds an entry or, if the text is already listed, gives that entry the new value, so texts stay
// unique. Values need not be: after "A" with 5 and "B" with 5, looking up 5 finds "B". Setting
// m_filled stops _Initialize from loading the units object over entries the program added.
int CoSvcSpinCtrl::_InsertString(const std::string& text, uint32_t value) {
    m_filled = TRUE;
    size_t i = 0;
    while (i < m_texts.size() && m_texts[i] != text) ++i;
    if (i == m_texts.size()) {
        m_texts.push_back(text);
        m_values.push_back(value);
    }
    m_values[i] = value;
    m_indexOf[value] = static_cast<int>(i);
    return static_cast<int>(i);
}

// An index outside the list, such as -1 for an unknown value, leaves the row's text as it was.
void CoSvcSpinCtrl::Show(int index) {
    if (index >= 0 && static_cast<size_t>(index) < m_texts.size()) _SetText(m_texts[index]);
}

void CoSvcSpinCtrl::_Initialize() {
    if (!GetPublisher()) return;
    uint32_t v = ReadValue();
    // The units are walked only while no entry has been inserted; later calls just look up the
    // current value and refresh the colour.
    if (!m_filled) {
        m_texts.clear();
        m_values.clear();
        m_indexOf.clear();
        TqlVariant unitsVar;
        if (FAILED(Read(ATTR_cvxUnitsObject, unitsVar))) {
            // The two messages tell the failures apart: here the units attribute could not be
            // read, below it held no object offering IUnitsObject.
            _SetText("Bad List");
            return;
        }
        IUnknown* unknown = VariantAs<IUnknown*>(unitsVar).value_or(nullptr);
        IUnitsObject* units = nullptr;
        if (unknown) {
            void* p = nullptr;
            if (SUCCEEDED(unknown->QueryInterface(IID_IUnitsObject, &p))) units = static_cast<IUnitsObject*>(p);
            // The query gave units a reference of its own, so this one can go whether or not the
            // query succeeded; that other one is released after the walk.
            unknown->Release();
        }
        if (!units) {
            _SetText("Bad pUnits");
            return;
        }
        POSITION pos = nullptr;
        units->GetHeadPosition(pos);
        while (pos) {
            int value = 0;
            std::string name;
            HRESULT hr = units->GetNext(pos, value, name, 1);
            _InsertString(name, static_cast<uint32_t>(value));
            if (FAILED(hr)) break;
        }
        units->Release();
    }
    auto it = m_indexOf.find(v);
    // -1 marks a value that is not in the list. From there a step in either direction lands on
    // entry 0.
    m_current = it == m_indexOf.end() ? -1 : it->second;
    Show(m_current);
    _SetColor();
}

void CoSvcSpinCtrl::_SetColor() {
    if (!GetPublisher() || !m_list) return;
    long level = 0;
    ReadLong(ATTR_cvxWarning, level);
    m_list->SetColor(level >= 1 && level <= 3 ? RGB(255, 255, 0) : RGB(255, 255, 255));
}

// Shows the entry that has this value, without writing it. An unlisted value returns false and
// leaves the current entry in place.
bool CoSvcSpinCtrl::_SetValue(uint32_t value) {
    auto it = m_indexOf.find(value);
    if (it == m_indexOf.end()) return false;
    m_current = it->second;
    Show(m_current);
    return true;
}

void CoSvcSpinCtrl::_ClearAll() {
    m_texts.clear();
    m_indexOf.clear();
    _SetText("");
    m_current = 0;
}

void CoSvcSpinCtrl::Step(int delta) {
    int count = static_cast<int>(m_texts.size());
    int next = m_current + delta;
    // With three entries, a step up from index 2 gives 3 and is held at 2, so nothing counts as
    // changed. The upper end is tested first so that an empty list, giving -1 here, becomes 0
    // below and is caught by the return after it.
    if (next >= count) next = count - 1;
    if (next < 0) next = 0;
    if (next >= count) return;
    bool changed = next != m_current;
    m_current = next;
    Show(m_current);
    // Only a real change is written: a click at an end leaves the value as it is.
    if (changed && GetPublisher()) {
        TqlVariant value(static_cast<unsigned long>(m_values[m_current]));
        // The registry posts nothing when it refuses a value: the list shows
        // the value it keeps.
        if (FAILED(Write(m_attribute, value))) _Initialize();
    }
}

HRESULT CoSvcSpinCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    // The entries are loaded before subscribing, so a notification finds a filled map to look the
    // value up in.
    _Initialize();
    if (publisher && attribute != 0) {
        SubscribeTo(attribute);
        SubscribeTo(ATTR_cvxWarning);
    }
    return S_OK;
}

HRESULT CoSvcSpinCtrl::Update() {
    if (!m_attached) return E_FAIL;
    _Initialize();
    return S_OK;
}

// Serves both subscriptions, value and warning level, and ignores which one changed: it reads both
// again.
LRESULT CoSvcSpinCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    if (!GetPublisher()) return 0;
    auto it = m_indexOf.find(ReadValue());
    m_current = it == m_indexOf.end() ? -1 : it->second;
    Show(m_current);
    _SetColor();
    return 0;
}

HRESULT CoSvcSpinCtrl::EnableWindow(BOOL enable) {
    if (!m_attached) return E_FAIL;
    Widget()->setEnabled(enable != FALSE);
    if (m_list) m_list->EnableWindow(enable);
    if (m_spin) m_spin->setEnabled(enable != FALSE);
    return S_OK;
}

HRESULT CoSvcSpinCtrl::ShowWindow(BOOL show) {
    if (!m_attached) return E_FAIL;
    // Only 1 shows the control; another nonzero value hides it just as 0 does.
    ShowWithItsLabel(Widget(), show == 1);
    if (m_list) m_list->setVisible(show == 1);
    if (m_spin) m_spin->setVisible(show == 1);
    return S_OK;
}


HRESULT CoSvcSpinCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    Widget()->setProperty("ctrlText", plat::ToQString(text ? text : ""));
    return S_OK;
}

HRESULT CoSvcSpinCtrl::GetToolTipText(std::string& text) {
    if (!m_attached || !GetPublisher()) return E_FAIL;
    long level = 0;
    ReadLong(ATTR_cvxWarning, level);
    TqlVariant t;
    // Level 1 to 3, the range that also colours the row, selects the warning message, and other
    // levels the help string. A failed read gives an empty tip.
    text = SUCCEEDED(Read(level >= 1 && level <= 3 ? ATTR_cvxWarningMsg : ATTR_HelpString, t)) ? t.GetText()
                                                                                               : std::string();
    return S_OK;
}

HRESULT CoSvcSpinCtrl::DataAddString(const std::string& text, WORD value) {
    if (!m_attached) return E_FAIL;
    _InsertString(text, value);
    return S_OK;
}

HRESULT CoSvcSpinCtrl::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    // Null or an empty variant clears the list. A value that cannot be read as a number, or is not
    // listed, returns E_FAIL and changes nothing.
    if (!value || value->vt == VT_EMPTY) {
        _ClearAll();
        return S_OK;
    }
    std::optional<unsigned long> read = VariantAs<unsigned long>(*value);
    if (!read) return E_FAIL;
    uint32_t v = static_cast<uint32_t>(*read);
    return _SetValue(v) ? S_OK : E_FAIL;
}

HRESULT CoSvcSpinCtrl::DataSetPos(WORD pos) {
    if (!m_attached) return E_FAIL;
    // pos is looked up as an entry's value, not as its index in the list.
    return _SetValue(pos) ? S_OK : E_FAIL;
}
