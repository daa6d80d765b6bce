/*
 * Shows a parameter holding an IPv4 address in an address editor and writes a committed change
 * back. UpdateAddress reads the parameter, as a packed number or dotted text, into m_shown and the
 * editor; the editor's committed signal leads to WriteAddress, which converts the other way.
 * m_shown is the last address read or stored, so it decides whether a commit is a change and what
 * returns after a refusal. m_busy keeps a read from starting inside another, and m_sourceFailed
 * stops reads and writes until SetDataSource clears it.
 */
#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/VariantAs.h"

#include "platform/gui/qtext.h"
#include "registry/AttributeIds.h"

#include <optional>
#include <string>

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

// The address a text holds as "a.b.c.d" (blanks around it aside); an empty
// text is 0.0.0.0, and a text that is no such address none.
std::optional<uint32_t> FromDotted(const std::string& text) {
    const size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return 0u;
    const std::string t = text.substr(from, text.find_last_not_of(' ') - from + 1);
    uint32_t packed = 0;
    size_t at = 0;
    // Takes up to three digits per part, so std::stoul cannot overflow. In "1234.0.0.0" the first
    // part reads 123, then the 4 stands where a dot must be and the text is rejected.
    for (int part = 0; part < 4; ++part) {
        size_t end = at;
        while (end < t.size() && end - at < 3 && t[end] >= '0' && t[end] <= '9') ++end;
        if (end == at) return std::nullopt;
        const unsigned n = static_cast<unsigned>(std::stoul(t.substr(at, end - at)));
        if (n > 255) return std::nullopt;
        packed = packed << 8 | n;
        at = end;
        if (part < 3) {
            if (at >= t.size() || t[at] != '.') return std::nullopt;
            ++at;
        }
    }
    // Anything after the fourth part, such as a fifth one, makes the text no address.
    if (at != t.size()) return std::nullopt;
    return packed;
}

std::string Dotted(uint32_t packed) {
    return std::to_string(packed >> 24) + "." + std::to_string((packed >> 16) & 0xFF) + "." +
           std::to_string((packed >> 8) & 0xFF) + "." + std::to_string(packed & 0xFF);
}
}  // namespace

void CoSvcIpAddressCtrl::OnAttached() {
    m_inner = new SvcIpAddressEdit(Widget());
    m_inner->setProperty("ctrlId", kInnerId);
    m_inner->setGeometry(0, 0, Widget()->width(), Widget()->height());
    // A child created when its parent is already visible stays hidden until shown explicitly.
    m_inner->show();
    connect(m_inner, &SvcIpAddressEdit::committed, this, [this] { WriteAddress(); });
}

void CoSvcIpAddressCtrl::OnDetaching() { delete m_inner.data(); }

// Decides whether and how the bound attribute holds an address: only the value attribute counts,
// with types 2 and 4 as numbers and 8 as text. An unreadable type counts as None, and then nothing
// is read or written.
CoSvcIpAddressCtrl::Kept CoSvcIpAddressCtrl::AddressBinding() {
    long type = 0;
    if (m_attribute != ATTR_cvxValue || !ReadLong(ATTR_AtomicDataType, type)) return Kept::None;
    if (type == 2 || type == 4) return Kept::Number;
    return type == 8 ? Kept::Text : Kept::None;
}

// Returns TRUE also when the binding holds no address, leaving the editor untouched; FALSE means
// that no read was possible or the read failed.
BOOL CoSvcIpAddressCtrl::UpdateAddress() {
    if (!m_attached || m_busy || m_sourceFailed || m_attribute == 0 || !GetPublisher()) return FALSE;
    // Each way out from here on must clear this again, or later updates would be refused.
    m_busy = TRUE;
    if (const Kept kept = AddressBinding(); kept != Kept::None) {
        TqlVariant v;
        if (FAILED(Read(m_attribute, v))) {
            FailSource();
            m_busy = FALSE;
            return FALSE;
        }
        if (kept == Kept::Number) {
            m_shown = Packed(v);
        } else {
            // A text that is no address shows as 0.0.0.0 and stays as it is
            // until the user commits another address.
            m_shown = FromDotted(v.GetText()).value_or(0u);
        }
        if (m_inner) m_inner->SetAddress(m_shown);
    }
    m_busy = FALSE;
    return TRUE;
}

BOOL CoSvcIpAddressCtrl::WriteAddress() {
    if (!m_inner || !GetPublisher() || m_sourceFailed) return FALSE;
    const Kept kept = AddressBinding();
    if (kept == Kept::None) return FALSE;
    uint32_t address = m_inner->Address();
    // A commit without a change writes nothing, which also keeps a text that is no address from
    // being replaced by 0.0.0.0.
    if (address == m_shown) return FALSE;
    // A signed parameter holds an address from 128.0.0.0 on as a negative
    // number: the same 32 bits, which an unsigned value above its range would
    // not give. A text parameter holds it dotted.
    long type = 0;
    ReadLong(ATTR_AtomicDataType, type);
    // The cast through int32_t comes before the one to long so that the sign survives where long
    // has 64 bits: 0x80000001 becomes -2147483647, not 2147483649.
    TqlVariant value = kept == Kept::Text ? TqlVariant(Dotted(address).c_str())
                       : type == 2        ? TqlVariant(static_cast<long>(static_cast<int32_t>(address)))
                                          : TqlVariant(static_cast<unsigned long>(address));
    if (SUCCEEDED(Write(m_attribute, value))) {
        m_shown = address;
        return TRUE;
    }
    m_inner->SetAddress(m_shown);  // refused: the stored address again
    // Reads again because the parameter may have changed since m_shown was set; if no read is
    // possible, the line above has already restored the editor.
    UpdateAddress();
    return FALSE;
}

HRESULT CoSvcIpAddressCtrl::SetDataSource(IDataPublisher* publisher, UINT attribute) {
    if (!m_attached) return E_FAIL;
    DropBinding();
    // Must precede UpdateAddress, which does nothing while a failure is noted.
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


// Changes the editor only. m_shown keeps the stored address, so a later commit of this value is
// still written if it differs.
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

// Gives the text kept in the widget's ctrlText property, not the address shown; it is empty when
// the property is not set.
HRESULT CoSvcIpAddressCtrl::GetWindowText(std::string& text) {
    if (!m_attached) return E_FAIL;
    text = plat::FromQString(Widget()->property("ctrlText").toString());
    return S_OK;
}
