/*
 * Holds the four values that describe a unit (text, decimals, minimum, maximum), publishes them
 * and formats raw numbers with them. A fixed object loads them once from its units item through
 * SetMyItemsUnitsBase. A computing class instead reads its table rows in Invoke, sets the fields
 * and writes them to row 0. Outside readers and subscribers are passed on to the base publisher,
 * which is fetched at first need and held until ReleaseRegistry or destruction.
 */
#include "registry/units/UnitsBase.h"
#include "platform/trim.h"

#include "corelib/COleException.h"
#include "registry/RegistryIds.h"

#include <cstdio>
#include <vector>

const CRuntimeClass UnitsBase::classUnitsBase = {"UnitsBase", 0xFFFF, &UnitsBase::CreateObject,
                                                 &KorBaseCalculationObject::classKorBaseCalculationObject};
namespace {
namespace units_base {
// The comma expression yields a bool, so that initializing this constant performs the
// registration.
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(UnitsBase)), true);

// On a failed read, an empty value or a failed conversion it returns false and leaves out
// untouched; SetMyItemsUnitsBase relies on this to keep its default limits.
bool ReadInt(IRegistry* registry, const RegistryIdType* address, AttributeIdEnum id, int& out) {
    TqlVariant v;
    if (FAILED(registry->GetAttribute(address, id, v)) || v.vt == VT_EMPTY) return false;
    try {
        out = static_cast<int>(v);
    } catch (const COleException&) {
        return false;
    }
    return true;
}

// A number printed with a precision (formats "%.*f" and "%#.*f"), as long
// as it comes. GCC cannot see that the buffer has the length the first call
// measured, hence the local switch.
std::string Printed(const char* format, int precision, double x) {
    // The first call only measures. The length excludes the terminator, hence the extra byte in
    // the buffer, and a negative result means a format error and gives an empty text.
    const int length = std::snprintf(nullptr, 0, format, precision, x);
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
    std::snprintf(buffer.data(), buffer.size(), format, precision, x);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return std::string(buffer.data(), static_cast<size_t>(length));
}
}  // namespace units_base
}  // namespace

CObject* UnitsBase::CreateObject() { return new UnitsBase; }

UnitsBase::UnitsBase() { m_strClassName = "UnitsBase"; }

UnitsBase::~UnitsBase() { _ReleaseBasePub(); }

// Call it once per object, as each call appends the item name to the class name again. Without a
// registry the fields keep their initial values. Otherwise missing decimals become 0 and a missing
// unit text becomes empty, while missing limits leave the full int range.
void UnitsBase::SetMyItemsUnitsBase(IRegistry* registry, RegistryIdType item) {
    using namespace units_base;
    SetRegistry(registry);
    if (!m_pIRegistry) return;
    const RegistryIdType address[5] = {RID_cvxUnits, item, 0, 0, 0};
    std::string name;
    m_pIRegistry->RidToName(item, name);
    m_strClassName += " - " + name;
    int n = 0;
    m_nLSBDigits = static_cast<short>(ReadInt(m_pIRegistry, address, ATTR_LSBDigits, n) ? n : 0);
    TqlVariant text;
    m_strUnitString.clear();
    if (SUCCEEDED(m_pIRegistry->GetAttribute(address, ATTR_UnitString, text)) && text.vt != VT_EMPTY)
        m_strUnitString = text.GetText();
    if (ReadInt(m_pIRegistry, address, ATTR_Min, n)) m_nMin = n;
    if (ReadInt(m_pIRegistry, address, ATTR_Max, n)) m_nMax = n;
}

BOOL UnitsBase::_HasBasePub() {
    if (m_pBasePub) return TRUE;
    if (!m_pIRegistry) return FALSE;
    IDataPublisher* publisher = nullptr;
    if (FAILED(m_pIRegistry->GetPublisher(m_RegAddr, publisher)) || !publisher) return FALSE;
    // The reference obtained here is kept for later calls and given back in _ReleaseBasePub.
    m_pBasePub = publisher;
    return TRUE;
}

void UnitsBase::_ReleaseBasePub() {
    if (m_pBasePub) m_pBasePub->Release();
    // Clearing the pointer lets the destructor run after ReleaseRegistry without a second Release.
    m_pBasePub = nullptr;
}

HRESULT UnitsBase::GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) {
    value.Clear();
    if (!_HasBasePub()) return E_FAIL;
    return m_pBasePub->GetAttribute(requester, attribute, value);
}

HRESULT UnitsBase::Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG) {
    if (!_HasBasePub()) return E_FAIL;
    return m_pBasePub->Subscribe(subscriber, attribute, poll, 0);
}

HRESULT UnitsBase::Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) {
    if (!_HasBasePub()) return E_FAIL;
    return m_pBasePub->Unsubscribe(subscriber, attribute);
}

void UnitsBase::ReleaseRegistry() {
    _ReleaseBasePub();
    KorBaseCalculationObject::ReleaseRegistry();
}

// For example, 12345 with 3 digits gives 12.345, and 5 with 2 digits gives 0.05. Ten digits mean
// one division by 100000000 and two by 10. The text grows with digits, so that case uses the
// measured buffer in Printed, while a plain int fits the small one.
std::string UnitsBase::FormatScaled(int value, int digits) {
    using namespace units_base;
    char small[32];
    if (digits <= 0) {
        std::snprintf(small, sizeof small, "%d", value);
        return small;
    }
    double x = value;
    int left = digits;
    for (; left >= 8; left -= 8) x /= 100000000.0;
    for (; left > 0; --left) x /= 10.0;
    return Printed("%#.*f", digits, x);
}

std::string UnitsBase::TrimRight(std::string text) { return plat::TrimRight(std::move(text), " \t\r\n\f\v"); }

// With 2 decimals and the unit mm, 1250 becomes "12.50 mm", or "12.50" when bit 0 of flags is
// clear. Negative digits other than -1 give the plain integer. The final trim also removes blanks
// at the end of the unit text.
HRESULT UnitsBase::FormatValue(int value, std::string& text, int flags, int digits) {
    if (digits == -1) digits = m_nLSBDigits;
    text = FormatScaled(value, digits);
    if ((flags & 1) && !m_strUnitString.empty()) text += " " + m_strUnitString;
    text = TrimRight(std::move(text));
    return S_OK;
}

std::string UnitsBase::_Formatted(int value) {
    std::string text;
    FormatValue(value, text, 1, -1);
    return text;
}

void UnitsBase::_PublishUnitString() {
    _Write(0, m_strUnitString.c_str(), ATTR_UnitString);
    _RefreshControls(ATTR_UnitString);
}

void UnitsBase::_PublishLSBDigits() {
    _Write(0, m_nLSBDigits, ATTR_LSBDigits);
    _RefreshControls(ATTR_LSBDigits);
}

void UnitsBase::_PublishMin() {
    _Write(0, m_nMin, ATTR_Min);
    _RefreshControls(ATTR_Min);
}

void UnitsBase::_PublishMax() {
    _Write(0, m_nMax, ATTR_Max);
    _RefreshControls(ATTR_Max);
}

void UnitsBase::_PublishAll() {
    _PublishUnitString();
    _PublishLSBDigits();
    _PublishMin();
    _PublishMax();
}

// "%s to 100%%" with the argument 5 gives "5 to 100%". Surplus arguments are ignored, and a "%s"
// without an argument left is copied as it is, as is a lone percent sign at the end.
std::string UnitsBase::FillTitle(const std::string& format, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && arg != args.end()) {
                out += *arg++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void UnitsBase::_PutIntoTitle(unsigned row, std::initializer_list<std::string> args) {
    std::string title;
    // The format is read from the title and the result goes to the value, so the placeholders
    // survive for the next run. If the title cannot be read, the value is left alone.
    if (!_Read(row, title, ATTR_Title)) return;
    _Write(row, FillTitle(title, args).c_str(), ATTR_cvxValue);
}

// NaN, the one value unequal to itself, gives 0. The limits are tested before the cast because
// converting an out-of-range double to int is undefined; -2.9 gives -2.
int UnitsBase::ToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

std::string UnitsBase::FixedText(int decimals, double x) {
    using namespace units_base;
    // printf takes a negative precision as absent and would print six decimals.
    if (decimals < 0) decimals = 0;
    return Printed("%.*f", decimals, x);
}

RegTypeEnum UnitsBase::_RegistryType() {
    // Without a registry this value is returned, so the type comparisons in _HasNoUserUnits fail
    // and it answers false.
    RegTypeEnum type = REG_INVALID;
    if (m_pIRegistry) m_pIRegistry->GetCurrentRegistryType(type);
    return type;
}

int UnitsBase::_InterfaceRev() {
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    if (m_pIRegistry) m_pIRegistry->GetInterfaceRev(rev, baseRev);
    return rev;
}

// Writes nothing; it refreshes what is already published, in the reverse of the order used by
// _PublishAll.
void UnitsBase::_RefreshLimitsFirst() {
    _RefreshControls(ATTR_Max);
    _RefreshControls(ATTR_Min);
    _RefreshControls(ATTR_LSBDigits);
    _RefreshControls(ATTR_UnitString);
}

bool UnitsBase::_HasNoUserUnits() {
    const RegTypeEnum type = _RegistryType();
    return type == REG_KORWYB || type == REG_VYXB || type == REG_OVM;
}

// The publisher table must already be acquired, because the text and decimals go to row 0. The
// limits are neither changed nor published.
bool UnitsBase::_PublishMotorUnits(const char* unit, short digits) {
    if (!_HasNoUserUnits()) return false;
    m_strUnitString = unit;
    m_nLSBDigits = digits;
    _PublishUnitString();
    _PublishLSBDigits();
    return true;
}

// The row numbers are fixed here, so a class that calls this must lay out rows 1 to 4 of its table
// to match.
void UnitsBase::_ReadUserUnit(std::string& name, double& x, int& timeBase) {
    unsigned short distDecimals = 0;
    double scale = 0;
    timeBase = 0;
    _Read(1, name, ATTR_cvxValue);
    _Read(2, distDecimals, ATTR_cvxValue);
    _Read(3, scale, ATTR_cvxValue);
    _Read(4, timeBase, ATTR_cvxValue);
    x = ConvertWithLSBDigits(scale, distDecimals);
}

// A name of mm with the suffix /s is published as mm/s. The table is used just while none has been
// acquired, so passing another one later has no effect. The suffix must not be null; use an empty
// string for none. The limits are left unpublished.
int UnitsBase::_InvokeNameAndDecimals(const CalcPublisherItem* table, const char* suffix) {
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable) _AquirePublishers(table);
    short digits = 0;
    _Read(2, digits, ATTR_cvxValue);
    std::string name;
    _Read(1, name, ATTR_cvxValue);
    m_nLSBDigits = digits;
    m_strUnitString = name + suffix;
    _PublishUnitString();
    _PublishLSBDigits();
    _ExitInvoke();
    return 1;
}
