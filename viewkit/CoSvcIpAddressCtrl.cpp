#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/VariantAs.h"

#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"

CoSvcIpAddressCtrl::~CoSvcIpAddressCtrl() {
    ClosePublisher();
    delete m_inner.data();
}

namespace {
// The 32 bits of an address kept in a signed or an unsigned parameter.
uint32_t Packed(const TqlVariant& v) {
    if (std::optional<unsigned long> u = VariantAs<unsigned long>(v)) return static_cast<uint32_t>(*u);
    if (std::optional<long> s = VariantAs<long>(v)) return static_cast<uint32_t>(static_cast<int32_t>(*s));
    return 0;
}
}  // namespace

void CoSvcIpAddressCtrl::OnAttached() {
    m_inner = new SvcIpAddressEdit(Widget());
    m_inner->setProperty("ctrlId", kInnerId);
    m_inner->setGeometry(0, 0, Widget()->width(), Widget()->height());
    m_inner->show();
    connect(m_inner, &SvcIpAddressEdit::committed, this, [this] { WriteAddress(); });
}

void CoSvcIpAddressCtrl::OnDetaching() { delete m_inner.data(); }

bool CoSvcIpAddressCtrl::IsAddressBinding() {
    long type = 0;
    return m_attribute == ATTR_cvxValue && ReadLong(ATTR_AtomicDataType, type) && (type == 2 || type == 4);
}

BOOL CoSvcIpAddressCtrl::UpdateAddress() {
    if (!m_attached || m_busy || m_sourceFailed || m_attribute == 0 || !GetPublisher()) return FALSE;
    m_busy = TRUE;
    if (IsAddressBinding()) {
        TqlVariant v;
        if (FAILED(Read(m_attribute, v))) {
            FailSource();
            m_busy = FALSE;
            return FALSE;
        }
        m_shown = Packed(v);
        if (m_inner) m_inner->SetAddress(m_shown);
    }
    m_busy = FALSE;
    return TRUE;
}

BOOL CoSvcIpAddressCtrl::WriteAddress() {
    if (!m_inner || !GetPublisher() || m_sourceFailed || !IsAddressBinding()) return FALSE;
    uint32_t address = m_inner->Address();
    if (address == m_shown) return FALSE;
    // A signed parameter holds an address from 128.0.0.0 on as a negative
    // number: the same 32 bits, which an unsigned value above its range would
    // not give.
    long type = 0;
    ReadLong(ATTR_AtomicDataType, type);
    TqlVariant value = type == 2 ? TqlVariant(static_cast<long>(static_cast<int32_t>(address)))
                                 : TqlVariant(static_cast<unsigned long>(address));
    if (SUCCEEDED(Write(m_attribute, value))) {
        m_shown = address;
        return TRUE;
    }
    m_inner->SetAddress(m_shown);  // refused: the stored address again
    UpdateAddress();
    return FALSE;
}

HRESULT CoSvcIpAddressCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    DropBinding();
    m_sourceFailed = FALSE;
    m_publisher = publisher;
    HoldPublisher(publisher);
    m_attribute = attribute;
    if (!publisher) return S_OK;
    UpdateAddress();
    if (attribute != 0 && FAILED(SubscribeTo(attribute))) {
        FailSource();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CoSvcIpAddressCtrl::Update() {
    if (!m_attached) return E_FAIL;
    UpdateAddress();
    return S_OK;
}


HRESULT CoSvcIpAddressCtrl::SetValue(LONG value) {
    if (!m_attached) return E_FAIL;
    if (m_inner) m_inner->SetAddress(static_cast<uint32_t>(value));
    return S_OK;
}

HRESULT CoSvcIpAddressCtrl::EnableWindow(BOOL enable) {
    if (!m_attached) return E_FAIL;
    Widget()->setEnabled(enable != FALSE);
    if (m_inner) m_inner->setEnabled(enable != FALSE);
    return S_OK;
}

HRESULT CoSvcIpAddressCtrl::GetToolTipText(std::string& text) { return HelpTextTip(text); }

HRESULT CoSvcIpAddressCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text = plat::FromQString(Widget()->property("ctrlText").toString());
    return S_OK;
}
