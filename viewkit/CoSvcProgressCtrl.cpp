/*
 * Draws a number on a QProgressBar from one of two sources. With a bound publisher, a change of
 * the attribute leads through OnDataSourceAttributeChange to Update, which reads limits and value
 * afresh; without one, a page sets the range and position through the Data calls. Both ways store
 * the limits in m_min and m_max, against which DataSetPos checks. Nearly every call needs an
 * attached widget first and answers E_FAIL without it.
 */
#include "viewkit/CoSvcProgressCtrl.h"
#include "viewkit/VariantAs.h"

#include "registry/AttributeIds.h"

#include <QProgressBar>

namespace {
// The bar takes 16-bit positions; a value beyond them is shown at the end it passes.
short AsShort(const TqlVariant& v) { return VariantSaturated<short>(v); }
}  // namespace

CoSvcProgressCtrl::~CoSvcProgressCtrl() { DropBinding(); }

bool CoSvcProgressCtrl::AcceptsWidget(QWidget* w) const { return qobject_cast<QProgressBar*>(w) != nullptr; }
QProgressBar* CoSvcProgressCtrl::Bar() const { return qobject_cast<QProgressBar*>(GetWindow()); }

HRESULT CoSvcProgressCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    // The old binding goes before m_publisher and m_attribute are overwritten, since they still
    // describe it here. A null publisher just unbinds.
    DropBinding();
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (publisher) SubscribeTo(attribute);
    return S_OK;
}

HRESULT CoSvcProgressCtrl::Update() {
    if (!m_attached) return E_FAIL;
    if (!GetPublisher()) return S_OK;
    TqlVariant v;
    Read(ATTR_Min, v);
    m_min = AsShort(v);
    // Cleared between reads, whose results are not checked, so that one attribute's number is not
    // carried over into the next.
    v.Clear();
    Read(ATTR_Max, v);
    m_max = AsShort(v);
    // The range comes before the value because QProgressBar ignores a value outside its current
    // range.
    Bar()->setRange(m_min, m_max);
    v.Clear();
    Read(m_attribute, v);
    Bar()->setValue(AsShort(v));
    return S_OK;
}

LRESULT CoSvcProgressCtrl::OnDataSourceAttributeChange(WPARAM, LPARAM) {
    Update();
    return 0;
}


HRESULT CoSvcProgressCtrl::SetValue(const char* text) {
    if (!m_attached) return E_FAIL;
    Bar()->setProperty("ctrlText", QString::fromLatin1(text ? text : ""));
    return S_OK;
}

HRESULT CoSvcProgressCtrl::GetToolTipText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text = "CProgress";
    return E_NOTIMPL;
}

HRESULT CoSvcProgressCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!m_attached) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

HRESULT CoSvcProgressCtrl::DataSetRange(short minimum, short maximum) {
    if (!m_attached) return E_FAIL;
    m_min = minimum;
    m_max = maximum;
    Bar()->setRange(minimum, maximum);
    return S_OK;
}

HRESULT CoSvcProgressCtrl::DataSetValue(TqlVariant* value) {
    if (!m_attached) return E_FAIL;
    long pos = value ? VariantSaturated<long>(*value) : 0;
    Bar()->setValue(static_cast<int>(pos));
    return S_OK;
}

HRESULT CoSvcProgressCtrl::DataSetPos(short pos) {
    if (!m_attached) return E_FAIL;
    // Both ends are allowed: with the initial limits 0 and 100, position 100 is shown, while 101
    // returns E_FAIL and leaves the bar as it was.
    if (pos < m_min || pos > m_max) return E_FAIL;
    Bar()->setValue(pos);
    return S_OK;
}

HRESULT CoSvcProgressCtrl::DataSetPos(WORD pos) {
    if (!m_attached) return E_FAIL;
    short s = static_cast<short>(pos);
    if (s < m_min || s > m_max) return E_FAIL;
    Bar()->setValue(pos);
    return S_OK;
}
