/*
 * Turns rows of a publisher table into live subscriptions on registry items and tells this
 * object's own subscribers about changes. Acquiring filters rows by interface revision and device
 * type, then stores the publisher found at the row's index; reads, writes and incoming callbacks
 * use that same index. Initialize drops old connections, runs Invoke and takes the state from 0
 * through 1 to 2. A registry must be set before rows can be acquired, and ReleaseRegistry ends the
 * subscriptions before it lets the registry go. Outside callers reach the object through four
 * inner parts that forward to its methods.
 */
#include "corelib/KorBaseCalculationObject.h"

#include "corelib/COleException.h"
#include "corelib/CoreMessageBox.h"
#include "corelib/LockedBoxes.h"
#include "corelib/IKor3Variables.h"
#include "corelib/RegistryMessages.h"
#include "trace/tqlTraceDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const CRuntimeClass KorBaseCalculationObject::classKorBaseCalculationObject = {
    "KorBaseCalculationObject", 0xFFFF, &KorBaseCalculationObject::CreateObject, &CObject::classCObject};

namespace {
// The comma expression yields a bool only so that Register runs while static objects are
// initialised. It stays below the class descriptor because objects in one source file are
// initialised from top to bottom.
const bool g_registered = (CRuntimeClass::Register(RUNTIME_CLASS(KorBaseCalculationObject)), true);

// Releases an interface obtained with one reference when it goes out of scope.
template <typename T>
struct Releaser {
    // Null until a getter fills it, so leaving a function before the interface was fetched
    // releases nothing.
    T* p = nullptr;
    ~Releaser() {
        if (p) p->Release();
    }
};

// The first part alone decides: an address of 0, 7, 1, 0, 0 counts as empty just like five zeros.
bool AddressEmpty(const RegistryIdType* a) { return a[0] == 0; }
}  // namespace

// Folds related registry types into one bit, so that a table row can accept several groups with a
// single mask. REG_KOR3DN and REG_KOR3EIP, for example, both give CALC_DEV_KOR3.
uint32_t CalcDeviceMaskBit(int registryType) {
    switch (registryType) {
    case REG_KOR3: case REG_KOR3DN: case REG_KOR3PB: case REG_KOR3EIP: return CALC_DEV_KOR3;
    case REG_KOR4: case REG_KOR4DN: case REG_KOR4PB: case REG_KOR4EIP: return CALC_DEV_KOR4;
    case REG_XOL4: case REG_XOL4_PELLOR_B: case REG_XOL4_PELLOR_VRZ: return CALC_DEV_XOL4;
    case REG_KORWYI: case REG_KORWYIDN: return CALC_DEV_WYI;
    case REG_KORWYB: return CALC_DEV_WYB;
    case REG_VYXB: return CALC_DEV_VYXB;
    case REG_VYXI: case REG_VYXIDN: return CALC_DEV_VYXI;
    case REG_VYXP: case REG_VYXPDN: case REG_VYXPPB: return CALC_DEV_VYXP;
    case REG_OVM: return CALC_DEV_OVM;
    case REG_KOR2OVD: return CALC_DEV_KOR2OVD;
    // Without a bit the AND in _IsSupportedByDevice is 0 whatever the row's mask holds, so an
    // unlisted type acquires no rows.
    default: return 0;
    }
}

CObject* KorBaseCalculationObject::CreateObject() { return new KorBaseCalculationObject; }

KorBaseCalculationObject::KorBaseCalculationObject() = default;

// The derived part is already gone here, so the base version is named outright and an override of
// ReleaseRegistry does not run. The inner parts are still alive in this body, which the
// unsubscribing needs.
KorBaseCalculationObject::~KorBaseCalculationObject() { KorBaseCalculationObject::ReleaseRegistry(); }

void KorBaseCalculationObject::SetRegistry(IRegistry* registry) {
    // Null leaves the present registry in place; ReleaseRegistry is what clears it, and it gives
    // back one reference on the pointer stored here.
    if (registry) m_pIRegistry = registry;
}

void KorBaseCalculationObject::SetCalcId(int id) {
    m_nCalcId = id;
    // An id of 0x00120305 gives instance 0x0305. A later SetInstance changes the instance but
    // leaves the id as it was.
    m_nInstance = static_cast<unsigned short>(id & 0xFFFF);
}

void KorBaseCalculationObject::SetRegAddr(const RegistryIdType address[5]) {
    std::copy(address, address + 5, m_RegAddr);
}

// Starts over from nothing: publishers and this object's own subscribers are both dropped, so
// views have to subscribe again afterwards. The registry pointer is kept, because Invoke may need
// it to acquire rows again.
int KorBaseCalculationObject::Initialize() {
    SetStateToUninitialized();
    _ReleasePublishers();
    _DeleteAllSubscribers();
    SetStateToInitializing();
    int result = Invoke();
    // Reached whatever Invoke returned, so state 2 means that the run is over, not that it
    // succeeded; the returned result tells that.
    SetStateToInitialized();
    return result;
}

// The default does no work and returns 1. InvokeAtCreate takes 0 as success, so an override meant
// to succeed there has to return 0.
int KorBaseCalculationObject::Invoke() { return 1; }

HRESULT KorBaseCalculationObject::InvokeAtCreate() {
    // S_FALSE reports that Invoke was not run at all, as distinct from E_FAIL for a run that
    // returned something other than 0.
    if (!m_bInvokeAtCreate) return S_FALSE;
    return Invoke() == 0 ? S_OK : E_FAIL;
}

// The order matters: unsubscribing uses publishers obtained from the registry, so the registry is
// released last. A second call finds empty lists and a null pointer and does nothing, which lets
// the destructor call it again.
void KorBaseCalculationObject::ReleaseRegistry() {
    _ReleasePublishers();
    _DeleteAllSubscribers();
    if (m_pIRegistry) m_pIRegistry->Release();
    m_pIRegistry = nullptr;
}

// ------------------------------------------------------------ publisher side

HRESULT KorBaseCalculationObject::GetAttribute(HWND, AttributeIdEnum, TqlVariant&) { return E_NOTIMPL; }
HRESULT KorBaseCalculationObject::GetAttribute(IDataSubscriber*, AttributeIdEnum, TqlVariant&) { return E_NOTIMPL; }
HRESULT KorBaseCalculationObject::SetAttribute(HWND, AttributeIdEnum, TqlVariant&) { return E_NOTIMPL; }
HRESULT KorBaseCalculationObject::SetAttribute(IDataSubscriber*, AttributeIdEnum, TqlVariant&) { return E_NOTIMPL; }

HRESULT KorBaseCalculationObject::Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int, ULONG cookie) {
    // The new reference is taken before the earlier subscription lets go of
    // its own: a subscriber that only this list keeps alive survives.
    if (subscriber) subscriber->AddRef();
    // The result is ignored, because a first subscription has nothing to remove. For a repeated
    // one the old entry goes, so a pair of subscriber and attribute is listed once, with its
    // newest cookie.
    Unsubscribe(subscriber, attribute);
    // The three arrays run in parallel: position i in each belongs to one subscription, so they
    // must grow and shrink together.
    m_apSubscribers.push_back(subscriber);
    m_aSubscriberAttributes.push_back(attribute);
    m_aSubscriberCookies.push_back(cookie);
    return S_OK;
}

HRESULT KorBaseCalculationObject::Subscribe(HWND window, AttributeIdEnum attribute, int, ULONG cookie) {
    // The same replacement as for interfaces, but a window handle carries no reference to take or
    // give back.
    Unsubscribe(window, attribute);
    m_ahWndSubscribers.push_back(window);
    m_aWndAttributes.push_back(attribute);
    m_aWndCookies.push_back(cookie);
    return S_OK;
}

HRESULT KorBaseCalculationObject::Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) {
    for (size_t i = 0; i < m_apSubscribers.size(); ++i) {
        if (m_apSubscribers[i] == subscriber && m_aSubscriberAttributes[i] == attribute) {
            m_apSubscribers.erase(m_apSubscribers.begin() + static_cast<long>(i));
            m_aSubscriberAttributes.erase(m_aSubscriberAttributes.begin() + static_cast<long>(i));
            m_aSubscriberCookies.erase(m_aSubscriberCookies.begin() + static_cast<long>(i));
            // Gives back the reference taken in Subscribe. It comes after the three erases because
            // it may be the last one, and the lists should no longer name the subscriber by then.
            if (subscriber) subscriber->Release();
            return S_OK;
        }
    }
    // No entry matched both subscriber and attribute, so nothing was changed or released.
    return E_FAIL;
}

HRESULT KorBaseCalculationObject::Unsubscribe(HWND window, AttributeIdEnum attribute) {
    for (size_t i = 0; i < m_ahWndSubscribers.size(); ++i) {
        if (m_ahWndSubscribers[i] == window && m_aWndAttributes[i] == attribute) {
            m_ahWndSubscribers.erase(m_ahWndSubscribers.begin() + static_cast<long>(i));
            m_aWndAttributes.erase(m_aWndAttributes.begin() + static_cast<long>(i));
            m_aWndCookies.erase(m_aWndCookies.begin() + static_cast<long>(i));
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT KorBaseCalculationObject::FormatValue(int, std::string&, int, int) { return E_NOTIMPL; }

HRESULT KorBaseCalculationObject::GetHeadPosition(POSITION& position) {
    // A null position is how the interface marks an empty list, so a caller that looks only at the
    // position finds no pairs.
    position = nullptr;
    return E_NOTIMPL;
}

HRESULT KorBaseCalculationObject::GetNext(POSITION&, int&, std::string&, int) { return E_NOTIMPL; }

// ------------------------------------------------------------ subscriber side

HRESULT KorBaseCalculationObject::OnAttributeChange(AttributeIdEnum, ULONG) { return E_NOTIMPL; }

// The cookie is the table index handed over in _AquireRow. Emptying the slot makes later reads of
// that index return 0 and keeps _ReleasePublishers from calling a publisher that has closed.
HRESULT KorBaseCalculationObject::OnClose(ULONG cookie) {
    if (cookie >= m_apDataPublishers.size() || !m_apDataPublishers[cookie]) return E_FAIL;
    m_apDataPublishers[cookie]->Release();
    m_apDataPublishers[cookie] = nullptr;
    return S_OK;
}

// ------------------------------------------------------------ publishers

int KorBaseCalculationObject::_IsSupportedByRev(const CalcPublisherItem* row) {
    if (!row || !m_pIRegistry) return 0;
    // Starts at 0, so a registry call that sets nothing leaves a defined value to compare.
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    // Both limits belong to the range: with limits 3 and 5, revisions 3, 4 and 5 pass while 2 and
    // 6 do not.
    return (rev >= row->minRev && rev <= row->maxRev) ? 1 : 0;
}

int KorBaseCalculationObject::_IsSupportedByDevice(const CalcPublisherItem* row) {
    if (!row || !m_pIRegistry) return 0;
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    m_pIRegistry->GetCurrentRegistryType(type);
    // One shared bit is enough, so a row whose mask joins CALC_DEV_KOR3 and CALC_DEV_KOR4 serves
    // both.
    return (row->deviceMask & CalcDeviceMaskBit(type)) ? 1 : 0;
}

// Takes one table row through the filters and, if an item is found, puts its publisher into the
// slot. The slot must already exist, since the index is not checked here; _AquireRows sees to
// that. A row that drops out on the way leaves the slot as it was.
void KorBaseCalculationObject::_AquireRow(const CalcPublisherItem* row, RevEnum rev) {
    if (rev < row->minRev || rev > row->maxRev) return;
    if (AddressEmpty(row->address)) return;
    if (!_IsSupportedByDevice(row)) return;
    RegistryIdType converted[5] = {0, 0, 0, 0, 0};
    // The table holds addresses without regard to the instance, so the low byte of the instance is
    // worked in for this object: instance 0x0305 passes 0x05. The result goes to a local copy and
    // the shared row stays unchanged.
    m_pIRegistry->ConvertInstance(row->address, converted, static_cast<unsigned short>(m_nInstance & 0xFF));
    IDataPublisher* publisher = nullptr;
    m_pIRegistry->GetPublisher(converted, publisher);
    // Returning before the slot is touched keeps a publisher that an earlier row with this index
    // has already supplied.
    if (!publisher) return;
    size_t index = static_cast<size_t>(row->index);
    BYTE subscribed = 0;
    if (row->subscribe) {
        // Marked subscribed only when the publisher took the subscription.
        subscribed = SUCCEEDED(publisher->Subscribe(_GetIDataSubscriber(), m_eTableAttribute, row->poll,
                                                    static_cast<ULONG>(row->index)))
                         ? 1
                         : 0;
    }
    // A later row with the same index replaces an earlier one; the earlier
    // subscription ends, so that no publisher calls back unexpectedly.
    if (IDataPublisher* earlier = m_apDataPublishers[index]) {
        // When both rows lead to the same publisher, the subscription just made has the same
        // subscriber and attribute as the old one. Unsubscribing would then end the new one, so it
        // is skipped.
        if (m_abSubscribed[index] && earlier != publisher) earlier->Unsubscribe(_GetIDataSubscriber(), m_eTableAttribute);
        // A replaced slot must count once: a count of 5 drops to 4 here and returns to 5 below.
        if (m_nAquired > 0) --m_nAquired;
    }
    m_apDataPublishers[index] = publisher;
    m_abSubscribed[index] = subscribed;
    ++m_nAquired;
}

// Works in two passes when growing: first all slots named by the table are sized and emptied, then
// the rows are acquired. Merged into one pass, a second row with the same index would wipe out
// what the first had found, even if the second row itself does not fit the device or revision.
void KorBaseCalculationObject::_AquireRows(const CalcPublisherItem* table, bool grow) {
    if (!table || !m_pIRegistry) return;
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    if (grow) {
        // Index -1 ends the table, so a table without that last row would be read past its end.
        // Other negative indexes are skipped as rows without a slot.
        for (const CalcPublisherItem* row = table; row->index != -1; ++row) {
            if (row->index < 0) continue;
            size_t index = static_cast<size_t>(row->index);
            // Rows need not be sorted or gapless: indexes 0, 5, 2 give six slots, of which 1, 3
            // and 4 stay null. Both arrays are resized together so that one index fits both.
            if (index >= m_apDataPublishers.size()) {
                m_apDataPublishers.resize(index + 1, nullptr);
                m_abSubscribed.resize(index + 1, 0);
            }
            // A publisher still held at this index is let go properly, so
            // that it never calls back into an object that forgot it.
            if (m_apDataPublishers[index] && m_abSubscribed[index])
                m_apDataPublishers[index]->Unsubscribe(_GetIDataSubscriber(), m_eTableAttribute);
            if (m_apDataPublishers[index] && m_nAquired > 0) --m_nAquired;
            m_apDataPublishers[index] = nullptr;
            m_abSubscribed[index] = 0;
        }
        // Recorded for the first table alone; further tables add to its slots without replacing
        // it.
        m_pPublisherTable = table;
    }
    for (const CalcPublisherItem* row = table; row->index != -1; ++row) {
        if (row->index < 0) continue;
        if (static_cast<size_t>(row->index) >= m_apDataPublishers.size()) {
            if (grow) continue;
            break;  // further tables stop at the first row beyond the array
        }
        _AquireRow(row, rev);
    }
}

// Acquires the object's main table and sizes the slot array to fit it. Without a registry it does
// nothing beyond the trace message.
void KorBaseCalculationObject::_AquirePublishers(const CalcPublisherItem* table) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CALC_OBJECTS,
                                   "[KorBaseCalculationObject::_AquirePublishers] Aquire: ID<Rid_Instance,Rid_Atomic>: "
                                   "0x%08x \"%s\"",
                                   static_cast<unsigned>(m_nCalcId), m_strClassName.c_str());
    _AquireRows(table, true);
}

// Fills slots from an additional table without enlarging the array, so _AquirePublishers or
// _NullapDataPublishers must have made room first. With six slots, a row with index 6 ends the
// pass and later rows are not looked at, even those with smaller indexes.
void KorBaseCalculationObject::_AquireMorePublishers(const CalcPublisherItem* table) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_CALC_OBJECTS,
                                   "[KorBaseCalculationObject::_AquireMorePublishers] AquireMore: "
                                   "ID<Rid_Instance,Rid_Atomic>: 0x%08x \"%s\"",
                                   static_cast<unsigned>(m_nCalcId), m_strClassName.c_str());
    _AquireRows(table, false);
}

// Ends the present subscriptions and leaves exactly count empty slots, ready for
// _AquireMorePublishers. Unlike _ReleasePublishers it keeps m_pPublisherTable.
void KorBaseCalculationObject::_NullapDataPublishers(unsigned short count) {
    for (size_t i = 0; i < m_apDataPublishers.size(); ++i)
        if (m_apDataPublishers[i] && m_abSubscribed[i])
            m_apDataPublishers[i]->Unsubscribe(_GetIDataSubscriber(), m_eTableAttribute);
    m_apDataPublishers.assign(count, nullptr);
    m_abSubscribed.assign(count, 0);
    m_nAquired = 0;
}

// Leaves no slots at all, so reads return 0 until rows are acquired again. Unsubscribing uses the
// current m_eTableAttribute, which therefore must not change between acquiring and releasing.
void KorBaseCalculationObject::_ReleasePublishers() {
    for (size_t i = 0; i < m_apDataPublishers.size(); ++i) {
        if (m_apDataPublishers[i] && i < m_abSubscribed.size() && m_abSubscribed[i] == 1)
            m_apDataPublishers[i]->Unsubscribe(_GetIDataSubscriber(), m_eTableAttribute);
        m_apDataPublishers[i] = nullptr;
    }
    m_nAquired = 0;
    m_apDataPublishers.clear();
    m_abSubscribed.clear();
    m_pPublisherTable = nullptr;
}

// ------------------------------------------------------------ reads and writes

int KorBaseCalculationObject::_Read(unsigned index, TqlVariant& value, AttributeIdEnum attribute) {
    // An index beyond the array and a row that was never acquired look the same to the caller: 0,
    // with the value untouched.
    if (index >= m_apDataPublishers.size() || !m_apDataPublishers[index]) return 0;
    // The cast picks the interface overload of GetAttribute; a bare null could not say which of
    // the two is meant.
    return SUCCEEDED(m_apDataPublishers[index]->GetAttribute(static_cast<IDataSubscriber*>(nullptr), attribute, value))
               ? 1
               : 0;
}

namespace {
// Shared end of the numeric reads: converts the variant to the wanted type and reports a failed
// conversion as 0 instead of letting the exception out.
template <typename T>
int ReadTyped(KorBaseCalculationObject*, int ok, const TqlVariant& v, T& out) {
    // Set first, so that a failed read leaves 0 and not the caller's old number. A real 0 can be
    // told from a failure by the return value alone.
    out = 0;
    if (!ok) return 0;
    try {
        out = static_cast<T>(v);
    } catch (const COleException&) {
        out = 0;
        return 0;
    }
    return 1;
}
}  // namespace

int KorBaseCalculationObject::_Read(unsigned index, short& value, AttributeIdEnum attribute) {
    TqlVariant v;
    // The variant is passed by reference, so ReadTyped sees what the inner _Read stored. Passed by
    // value, it could be copied before that read has run, as the order of arguments is not fixed.
    return ReadTyped(this, _Read(index, v, attribute), v, value);
}
int KorBaseCalculationObject::_Read(unsigned index, unsigned short& value, AttributeIdEnum attribute) {
    TqlVariant v;
    return ReadTyped(this, _Read(index, v, attribute), v, value);
}
int KorBaseCalculationObject::_Read(unsigned index, int& value, AttributeIdEnum attribute) {
    TqlVariant v;
    return ReadTyped(this, _Read(index, v, attribute), v, value);
}
int KorBaseCalculationObject::_Read(unsigned index, unsigned int& value, AttributeIdEnum attribute) {
    TqlVariant v;
    return ReadTyped(this, _Read(index, v, attribute), v, value);
}
int KorBaseCalculationObject::_Read(unsigned index, double& value, AttributeIdEnum attribute) {
    TqlVariant v;
    return ReadTyped(this, _Read(index, v, attribute), v, value);
}

int KorBaseCalculationObject::_Read(unsigned index, std::string& text, AttributeIdEnum attribute) {
    TqlVariant v;
    // The placeholder stays in the text when the item is missing or cannot be read.
    text = "?";
    if (!_Read(index, v, attribute)) return 0;
    try {
        std::string t = v.GetText();
        size_t end = t.find_last_not_of(' ');
        // Trailing blanks are cut, leading ones kept: "12.5  " becomes "12.5". A text of blanks
        // alone becomes empty and still counts as a successful read.
        text = end == std::string::npos ? std::string() : t.substr(0, end + 1);
    } catch (const COleException&) {
        text = "?";
        return 0;
    }
    return 1;
}

// Reads straight from the registry without a slot. The address is used as given, so the instance
// is not worked in as it is for table rows.
int KorBaseCalculationObject::_Read(const RegistryIdType* address, TqlVariant& value, AttributeIdEnum attribute) {
    if (!m_pIRegistry || !address) return 0;
    return SUCCEEDED(m_pIRegistry->GetAttribute(address, attribute, value)) ? 1 : 0;
}

// Builds "name=value" from two reads of the same slot. The name decides over success: without it
// the text is "?" and the result 0.
int KorBaseCalculationObject::_ReadFormatted(int index, std::string& out, OnlineValueStorageEnum storage) {
    std::string name;
    out = "?";
    if (index < 0 || !_Read(static_cast<unsigned>(index), name, ATTR_cvxUserName)) return 0;
    std::string value;
    // The result is ignored on purpose of the format: an unreadable value leaves "?" in place,
    // giving "Speed=?" for an item named Speed, and the method still returns 1.
    _Read(static_cast<unsigned>(index), value,
          static_cast<int>(storage) == 1 ? ATTR_cvxKorValueString : ATTR_cvxValueString);
    out = name + "=" + value;
    return 1;
}

int KorBaseCalculationObject::_Write(unsigned index, TqlVariant& value, AttributeIdEnum attribute) {
    // Stricter than _Read: an index beyond the array throws, while an existing slot without a
    // publisher returns 0. The check stands outside the try block, so the exception does reach the
    // caller.
    if (index >= m_apDataPublishers.size()) throw CInvalidArgException();
    if (!m_apDataPublishers[index]) return 0;
    try {
        // This object's subscriber part goes along as the originator of the change. Exceptions
        // thrown by the publisher end here and become 0, the same as a failing result.
        return SUCCEEDED(m_apDataPublishers[index]->SetAttribute(_GetIDataSubscriber(), attribute, value)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int KorBaseCalculationObject::_Write(unsigned index, short value, AttributeIdEnum attribute) {
    // A named variant is needed because the general _Write takes it by non-const reference. The
    // separate overloads build the variant from the caller's own type.
    TqlVariant v(value);
    return _Write(index, v, attribute);
}
int KorBaseCalculationObject::_Write(unsigned index, unsigned short value, AttributeIdEnum attribute) {
    TqlVariant v(value);
    return _Write(index, v, attribute);
}
int KorBaseCalculationObject::_Write(unsigned index, int value, AttributeIdEnum attribute) {
    TqlVariant v(value);
    return _Write(index, v, attribute);
}
int KorBaseCalculationObject::_Write(unsigned index, unsigned int value, AttributeIdEnum attribute) {
    TqlVariant v(value);
    return _Write(index, v, attribute);
}
int KorBaseCalculationObject::_Write(unsigned index, double value, AttributeIdEnum attribute) {
    TqlVariant v(value);
    return _Write(index, v, attribute);
}
int KorBaseCalculationObject::_Write(unsigned index, const char* value, AttributeIdEnum attribute) {
    TqlVariant v(value);
    return _Write(index, v, attribute);
}

// Returns the same variant it was given, so filling and passing it on fit into one expression.
TqlVariant& KorBaseCalculationObject::_MakeVariant(TqlVariant& v, double x) {
    v = x;
    return v;
}

// ------------------------------------------------------------ own subscribers

void KorBaseCalculationObject::_RefreshControls(AttributeIdEnum attribute) {
    // Snapshots: a subscriber may unsubscribe while it is told.
    std::vector<IDataSubscriber*> subscribers = m_apSubscribers;
    // Copied together with the subscribers so that position i still pairs them after the member
    // lists have changed.
    std::vector<ULONG> cookies = m_aSubscriberCookies;
    // Subscribers are told whichever attribute they subscribed to; the changed one is passed as an
    // argument.
    for (size_t i = 0; i < subscribers.size(); ++i)
        if (subscribers[i]) subscribers[i]->OnAttributeChange(attribute, cookies[i]);
    // Windows are told by posted message: an object may run on the registry
    // thread inside the registry's lock, where waiting for a window's thread
    // could deadlock against a page that is waiting for that lock.
    std::vector<HWND> windows = m_ahWndSubscribers;
    std::vector<ULONG> wndCookies = m_aWndCookies;
    UINT msg = CoRegistryAttributeChangedMsg();
    // wParam carries the attribute and lParam the cookie that the window gave when it subscribed.
    for (size_t j = 0; j < windows.size(); ++j)
        ::PostMessage(windows[j], msg, static_cast<WPARAM>(attribute), static_cast<LPARAM>(wndCookies[j]));
}

void KorBaseCalculationObject::_DeleteAllSubscribers() {
    std::vector<IDataSubscriber*> subscribers;
    std::vector<ULONG> cookies;
    std::vector<HWND> windows;
    std::vector<ULONG> wndCookies;
    // The member lists are emptied before anyone is told. A subscriber that calls Unsubscribe from
    // its OnClose then finds no entry and gets E_FAIL, so its reference is not given back twice.
    subscribers.swap(m_apSubscribers);
    cookies.swap(m_aSubscriberCookies);
    windows.swap(m_ahWndSubscribers);
    wndCookies.swap(m_aWndCookies);
    m_aSubscriberAttributes.clear();
    m_aWndAttributes.clear();
    for (size_t i = 0; i < subscribers.size(); ++i) {
        if (!subscribers[i]) continue;
        // Told first and released second, so that the reference from Subscribe still holds the
        // subscriber during the call.
        subscribers[i]->OnClose(cookies[i]);
        subscribers[i]->Release();
    }
    // A window of this thread hears of the close at once; one of another
    // thread by posted message: the object may end on the registry thread
    // inside the registry's lock, and waiting there for a window's thread
    // could deadlock against a page that waits for that lock.
    UINT msg = CoRegistryCloseAttributeMsg();
    for (size_t j = 0; j < windows.size(); ++j) {
        // A handle without a window object takes the posting branch as well.
        plat::Window* w = WindowFromHandle(windows[j]);
        if (w && w->OwnerThreadId() == plat::CurrentThreadId())
            ::SendMessage(windows[j], msg, 0, static_cast<LPARAM>(wndCookies[j]));
        else
            ::PostMessage(windows[j], msg, 0, static_cast<LPARAM>(wndCookies[j]));
    }
}

// Returns true when Invoke is already running, and the caller should then leave at once without
// calling _ExitInvoke. On false the caller owns the flag and must call _ExitInvoke on every way
// out; otherwise later runs are all turned away.
bool KorBaseCalculationObject::_EnterInvoke() {
    if (m_bInsideInvoke) return true;
    m_bInsideInvoke = 1;
    tqlTraceDlg::PostMsgWithFilter(TRACE_CALC_OBJECTS,
                                   "[KorBaseCalculationObject::_EnterInvoke]       Invoke: "
                                   "ID<Rid_Instance,Rid_Atomic>: 0x%08x \"%s\" ",
                                   static_cast<unsigned>(m_nCalcId), m_strClassName.c_str());
    return false;
}

// One lookup serves all four parts, so any of them can lead to the others. No reference is added,
// matching parts whose AddRef and Release count nothing.
BOOL KorBaseCalculationObject::_QueryInterface(const GUID& iid, void** out) {
    if (!out) return FALSE;
    if (IsEqualGUID(iid, IID_IDataSubscriber)) {
        *out = static_cast<IDataSubscriber*>(&m_xDataSubscriber);
    } else if (IsEqualGUID(iid, IID_IDataPublisher)) {
        *out = static_cast<IDataPublisher*>(&m_xDataPublisher);
    } else if (IsEqualGUID(iid, IID_ICalculationObject)) {
        *out = static_cast<ICalculationObject*>(&m_xCalculationObject);
    } else if (IsEqualGUID(iid, IID_IUnitsObject)) {
        *out = static_cast<IUnitsObject*>(&m_xUnitsObject);
    } else {
        *out = nullptr;
        return FALSE;
    }
    return TRUE;
}

// Moves the decimal point to the left: 1234 with 2 digits gives 12.34, and 0 digits leaves x
// unchanged.
double KorBaseCalculationObject::ConvertWithLSBDigits(double x, unsigned short digits) {
    return x / std::pow(10.0, digits);
}

// ------------------------------------------------------------ address parameters

int KorBaseCalculationObject::_SubscribeToAddressParameter(const RegistryIdType newAddress[5],
                                                           RegistryIdType current[5], AttributeIdEnum attribute) {
    // Already following this address, so a second subscription is avoided; two empty addresses
    // also end here with success.
    if (std::equal(newAddress, newAddress + 5, current)) return 1;
    if (!m_pIRegistry) return 0;
    Releaser<IKor3Variables> variables;
    if (FAILED(m_pIRegistry->GetZentarVariables(&variables.p)) || !variables.p) return 0;
    if (!AddressEmpty(current)) {
        IDataPublisher* publisher = nullptr;
        m_pIRegistry->GetPublisher(current, publisher);
        // On failure current keeps the old address, since that subscription is still taken to
        // exist.
        if (!publisher || FAILED(publisher->Unsubscribe(_GetIDataSubscriber(), attribute))) return 0;
        // Nothing is subscribed from here on until the new item takes the subscription.
        std::fill(current, current + 5, 0);
    }
    // An empty new address merely ends the old subscription, and current is then left empty.
    if (!AddressEmpty(newAddress)) {
        IDataPublisher* publisher = nullptr;
        m_pIRegistry->GetPublisher(newAddress, publisher);
        if (!publisher || FAILED(publisher->Subscribe(_GetIDataSubscriber(), attribute, 0, 0))) return 0;
    }
    // Stored only after success. If moving from A to B fails at the Subscribe, current is already
    // empty, so the next call with B skips the unsubscribing and tries again.
    std::copy(newAddress, newAddress + 5, current);
    return 1;
}

// Follows an address item to the variable it points at and collects that variable's address, name,
// units, digits and limits. It returns 1 only if every step taken succeeded; some outputs may be
// filled even when it returns 0.
int KorBaseCalculationObject::_GetAddressParameter(const RegistryIdType addressItem[5], RegistryIdType target[5],
                                                   TqlVariant& targetName, std::string& units, int& lsbDigits,
                                                   int& min, int& max) {
    units = "";
    lsbDigits = 0;
    // The limits start as the full int range, so a limit that cannot be read does not restrict
    // anything. The lowest int is written as a subtraction because 2147483648 itself does not fit
    // an int.
    min = -2147483647 - 1;
    max = 2147483647;
    if (!m_pIRegistry) return 0;
    Releaser<IKor3Variables> variables;
    if (FAILED(m_pIRegistry->GetZentarVariables(&variables.p)) || !variables.p) return 0;
    int handle = 0;
    if (FAILED(variables.p->GetVarHandle(addressItem, handle))) return 0;
    int targetHandle = 0;
    bool ok = SUCCEEDED(variables.p->GetAddressVariable(handle, targetHandle, targetName, units, lsbDigits));
    // Handle 0 means that the item points at no variable. That is not a failure in itself, and
    // target and the limits keep what they held.
    if (targetHandle == 0) return ok ? 1 : 0;
    ok = SUCCEEDED(variables.p->GetVarHandleRegAddr(targetHandle, target, 5)) && ok;
    TqlVariant v;
    bool minOk = SUCCEEDED(variables.p->GetVarHandleAttribute(targetHandle, ATTR_Min, v));
    if (minOk) {
        // A failed conversion throws before the assignment, so min keeps its default while the
        // result still becomes 0.
        try { min = static_cast<int>(v); } catch (const COleException&) { minOk = false; }
    }
    TqlVariant w;
    bool maxOk = SUCCEEDED(variables.p->GetVarHandleAttribute(targetHandle, ATTR_Max, w));
    if (maxOk) {
        try { max = static_cast<int>(w); } catch (const COleException&) { maxOk = false; }
    }
    return (ok && minOk && maxOk) ? 1 : 0;
}

int KorBaseCalculationObject::_SetAddressParameter(const RegistryIdType addressItem[5], TqlVariant name) {
    if (!m_pIRegistry) return 0;
    Releaser<IKor3Variables> variables;
    if (FAILED(m_pIRegistry->GetZentarVariables(&variables.p)) || !variables.p) return 0;
    int handle = 0;
    if (FAILED(variables.p->GetVarHandle(addressItem, handle))) return 0;
    // Zero is the success value here, unlike the HRESULT calls around it, so SUCCEEDED would not
    // fit.
    if (variables.p->AssignAddressVariable(handle, name, 0, 1, 1, 0) != 0) {
        std::string text;
        variables.p->GetErrorMessage(text);
        // Asked for inside a notification, under the registry's lock: shown
        // once the lock is let go.
        lockedboxes::ShowBox(text, MB_OK);
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------ interface parts

HRESULT KorBaseCalculationObject::XCalculationObjectCls::QueryInterface(const GUID& iid, void** out) {
    return m_pOuter->_QueryInterface(iid, out) ? S_OK : E_FAIL;
}
// The int goes out as an HRESULT unchanged: the base's 1 arrives as S_FALSE, which SUCCEEDED
// accepts.
HRESULT KorBaseCalculationObject::XCalculationObjectCls::Invoke() { return m_pOuter->Invoke(); }
HRESULT KorBaseCalculationObject::XCalculationObjectCls::InvokeAtCreate() { return m_pOuter->InvokeAtCreate(); }
HRESULT KorBaseCalculationObject::XCalculationObjectCls::SetRegistry(IRegistry* registry) {
    // Stores null as well, unlike the outer SetRegistry. Acquiring and address reads then return
    // early.
    m_pOuter->m_pIRegistry = registry;
    return S_OK;
}
HRESULT KorBaseCalculationObject::XCalculationObjectCls::SetInstance(unsigned short instance) {
    m_pOuter->SetInstance(instance);
    return S_OK;
}

HRESULT KorBaseCalculationObject::XDataSubscriberCls::QueryInterface(const GUID& iid, void** out) {
    return m_pOuter->_QueryInterface(iid, out) ? S_OK : E_FAIL;
}
// Publishers call in here, since _AquireRow subscribes this part; the cookie passed on is the
// row's index.
HRESULT KorBaseCalculationObject::XDataSubscriberCls::OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) {
    return m_pOuter->OnAttributeChange(attribute, cookie);
}
HRESULT KorBaseCalculationObject::XDataSubscriberCls::OnClose(ULONG cookie) { return m_pOuter->OnClose(cookie); }

HRESULT KorBaseCalculationObject::XDataPublisherCls::QueryInterface(const GUID& iid, void** out) {
    return m_pOuter->_QueryInterface(iid, out) ? S_OK : E_FAIL;
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::GetAttribute(HWND r, AttributeIdEnum a, TqlVariant& v) {
    return m_pOuter->GetAttribute(r, a, v);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::GetAttribute(IDataSubscriber* r, AttributeIdEnum a, TqlVariant& v) {
    return m_pOuter->GetAttribute(r, a, v);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::SetAttribute(HWND o, AttributeIdEnum a, TqlVariant& v) {
    return m_pOuter->SetAttribute(o, a, v);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::SetAttribute(IDataSubscriber* o, AttributeIdEnum a, TqlVariant& v) {
    return m_pOuter->SetAttribute(o, a, v);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::Subscribe(HWND w, AttributeIdEnum a, int poll, ULONG cookie) {
    return m_pOuter->Subscribe(w, a, poll, cookie);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::Subscribe(IDataSubscriber* s, AttributeIdEnum a, int poll,
                                                               ULONG cookie) {
    return m_pOuter->Subscribe(s, a, poll, cookie);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::Unsubscribe(HWND w, AttributeIdEnum a) {
    return m_pOuter->Unsubscribe(w, a);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::Unsubscribe(IDataSubscriber* s, AttributeIdEnum a) {
    return m_pOuter->Unsubscribe(s, a);
}
HRESULT KorBaseCalculationObject::XDataPublisherCls::Reserved(void*& out) {
    // Cleared although the call fails, so the caller is not left with an undefined pointer.
    out = nullptr;
    return E_FAIL;
}

HRESULT KorBaseCalculationObject::XUnitsObjectCls::QueryInterface(const GUID& iid, void** out) {
    return m_pOuter->_QueryInterface(iid, out) ? S_OK : E_FAIL;
}
HRESULT KorBaseCalculationObject::XUnitsObjectCls::FormatValue(int value, std::string& text, int withUnits,
                                                               int decimals) {
    return m_pOuter->FormatValue(value, text, withUnits, decimals);
}
HRESULT KorBaseCalculationObject::XUnitsObjectCls::GetHeadPosition(POSITION& position) {
    return m_pOuter->GetHeadPosition(position);
}
HRESULT KorBaseCalculationObject::XUnitsObjectCls::GetNext(POSITION& position, int& value, std::string& name,
                                                           int flags) {
    return m_pOuter->GetNext(position, value, name, flags);
}
