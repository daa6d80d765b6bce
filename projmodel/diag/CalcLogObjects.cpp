#include "projmodel/diag/CalcLogObjects.h"

#include "corelib/IDataPublisher.h"
#include "corelib/TqlVariantNumber.h"

namespace {

constexpr RegistryIdType kTableSize = 0x2015;

// The newest entry of each log: subscribed without polling. A drive logs a
// fault when it takes one, so the fault logs' watchers also follow the
// drive's active fault bitmaps, polled: a log the drive held no entry of
// has no newest entry to follow, and its first entry comes with a change of
// a bitmap. Rows of items the project's registry does not hold subscribe
// nothing.
constexpr uint32_t kFaultDrives = CALC_DEV_KOR3 | CALC_DEV_KOR4 | CALC_DEV_VYXP;
const CalcPublisherItem kDriveFaultLogRow[] = {
    {0, 1, 0, 28, 32000, 0x83, {0x5091, 0x9600, 0x2093, 0, 0}},
    {1, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2069 /* DriveFaultsBitmap */, 0, 0, 0}},
    {2, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2524 /* KorFaultsBitmap */, 0, 0, 0}},
    {3, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2522 /* FaultBitmap1 */, 0, 0, 0}},
    {4, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2523 /* FaultBitmap2 */, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
const CalcPublisherItem kModuleFaultLogRow[] = {
    {0, 1, 0, 28, 32000, 0x83, {0x5014, 0xA400, 0x2093, 0, 0}},
    {1, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2069 /* DriveFaultsBitmap */, 0, 0, 0}},
    {2, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2524 /* KorFaultsBitmap */, 0, 0, 0}},
    {3, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2522 /* FaultBitmap1 */, 0, 0, 0}},
    {4, 1, 1, 0, 32000, kFaultDrives, {0x5019, 0x2523 /* FaultBitmap2 */, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
// The error log belongs to the option module (mask bit 0x04); the module
// families share the object (0x83).
const CalcPublisherItem kErrorLogRow[] = {
    {0, 1, 0, 28, 32000, 0x87, {0x506A, 0x8D00, 0x223B, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};

}  // namespace

// ---- CalcOnlineInstances ----

CalcOnlineInstances::CalcOnlineInstances() { m_strClassName = "CalcOnlineInstances"; }

CalcOnlineInstances::~CalcOnlineInstances() { CalcOnlineInstances::ReleaseRegistry(); }

void CalcOnlineInstances::SetpMyItems(CalcPublisherItem* table, int baseIndex) {
    m_pItems = table;
    m_nBaseP = baseIndex;
}

int CalcOnlineInstances::Rows() const {
    int n = 0;
    if (m_pItems)
        for (const CalcPublisherItem* r = m_pItems; r->index != -1; ++r) ++n;
    return n;
}

void CalcOnlineInstances::SetPollingEnable(BOOL enable) {
    if (!m_pItems) return;
    if (enable == 1) {
        if (!m_acquired) {
            _InitCArrayOfInstances();
            _AquirePublishersForInstances();
            m_acquired = true;
        }
    } else if (m_acquired) {
        ReleaseRegistry();
    }
}

int CalcOnlineInstances::_InitCArrayOfInstances() {
    m_instances.clear();
    if (!m_pItems || !m_pIRegistry) return 0;
    long count = m_nOverride;
    if (count <= 0) {
        const RegistryIdType address[5] = {m_pItems[0].address[0], kTableSize, 0, 0, 0};
        TqlVariant v;
        if (FAILED(m_pIRegistry->GetAttribute(address, ATTR_cvxValue, v))) return 0;
        count = tqlv::ToLong(v, 0);
    }
    for (long i = 0; i < count && i < 0x100; ++i) {
        const RegistryIdType templ[5] = {m_pItems[0].address[0], m_pItems[0].address[1], m_pItems[0].address[2], 0, 0};
        RegistryIdType out[5] = {};
        if (m_pIRegistry->ConvertInstance(templ, out, static_cast<unsigned short>(i)) == S_OK)
            m_instances.push_back(static_cast<int>(i));
    }
    return 1;
}

int CalcOnlineInstances::_AquirePublishersForInstances() {
    if (!m_pItems || m_nBaseP < 0) return 0;
    m_nNextP = m_nBaseP;
    for (int instance : m_instances) {
        m_nInstance = static_cast<unsigned short>(instance);
        _AquireExtraPublishers(m_pItems);
    }
    return 1;
}

void CalcOnlineInstances::_AquireExtraPublishers(CalcPublisherItem* table) {
    if (!m_pIRegistry || !table) return;
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    for (CalcPublisherItem* row = table; row->index != -1; ++row) row->index = m_nNextP++;
    for (CalcPublisherItem* row = table; row->index != -1; ++row) {
        const size_t index = static_cast<size_t>(row->index);
        if (index >= m_apDataPublishers.size()) {
            m_apDataPublishers.resize(index + 1, nullptr);
            m_abSubscribed.resize(index + 1, 0);
        }
        if (rev < row->minRev || rev > row->maxRev) continue;
        RegistryIdType converted[5] = {};
        m_pIRegistry->ConvertInstance(row->address, converted, m_nInstance);
        IDataPublisher* publisher = nullptr;
        m_pIRegistry->GetPublisher(converted, publisher);
        if (!publisher) continue;
        BYTE subscribed = 0;
        if (row->subscribe)
            subscribed = SUCCEEDED(publisher->Subscribe(_GetIDataSubscriber(), ATTR_korValue, row->poll,
                                                        static_cast<ULONG>(row->index)))
                             ? 1
                             : 0;
        m_apDataPublishers[index] = publisher;
        m_abSubscribed[index] = subscribed;
        ++m_nAquired;
    }
}

void CalcOnlineInstances::_ReleaseExtraPublishers(const CalcPublisherItem*, int from, int to) {
    if (!m_pIRegistry) return;
    m_pIRegistry->SuspendPolling(1, "CalcOnlineInstances");
    for (int i = to - 1; i >= from; --i) {
        const size_t index = static_cast<size_t>(i);
        if (index >= m_apDataPublishers.size() || !m_apDataPublishers[index]) continue;
        if (m_abSubscribed[index]) m_apDataPublishers[index]->Unsubscribe(_GetIDataSubscriber(), ATTR_korValue);
        m_apDataPublishers[index] = nullptr;
        m_abSubscribed[index] = 0;
    }
    m_pIRegistry->SuspendPolling(0, "CalcOnlineInstances");
}

void CalcOnlineInstances::ReleaseRegistry() {
    m_acquired = false;
    if (m_apDataPublishers.empty() || !m_pIRegistry || m_instances.empty()) {
        m_instances.clear();
        m_nNextP = -1;
        return;
    }
    _ReleaseExtraPublishers(m_pItems, m_nBaseP, m_nBaseP + static_cast<int>(m_instances.size()) * Rows());
    m_instances.clear();
    m_nNextP = -1;
    _ReleasePublishers();
    _DeleteAllSubscribers();
    // The registry stays set: the page enables the object again later.
}

int CalcOnlineInstances::Invoke() {
    if (_EnterInvoke()) return 0;
    _ExitInvoke();
    return m_pUApp ? 1 : 0;
}

HRESULT CalcOnlineInstances::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

// ---- the log watchers ----

CalcLogUpdateBase::CalcLogUpdateBase(const char* className, const CalcPublisherItem* table) : m_table(table) {
    m_strClassName = className;
}

// Whether the newest entry is followed: it exists only once the drive
// logged an entry and the project took it in.
bool CalcLogUpdateBase::FollowsNewestEntry() const {
    return !m_apDataPublishers.empty() && m_apDataPublishers[0] != nullptr;
}

int CalcLogUpdateBase::Invoke() {
    if (_EnterInvoke()) return 0;
    if (!FollowsNewestEntry()) _AquirePublishers(m_table);
    _CallOwner();
    _ExitInvoke();
    return 1;
}

void CalcLogUpdateBase::Acquire() {
    if (_EnterInvoke()) return;
    if (!FollowsNewestEntry()) _AquirePublishers(m_table);
    _ExitInvoke();
}

void CalcLogUpdateBase::LetGo() {
    if (_EnterInvoke()) return;
    _ReleasePublishers();
    _ExitInvoke();
}

// The owner only flags the change (it never waits): it runs under the lock
// that SetOwner takes, so a page letting go waits for a call under way.
void CalcLogUpdateBase::_CallOwner() {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (m_owner) m_owner();
}

// The registry thread calls here: only the owner's flagging runs, no
// acquisition (that is the GUI thread's, in Invoke).
HRESULT CalcLogUpdateBase::OnAttributeChange(AttributeIdEnum, ULONG) {
    _CallOwner();
    return S_OK;
}

CalcDriveFaultLogUpdate::CalcDriveFaultLogUpdate() : CalcLogUpdateBase("CalcDriveFaultLogUpdate", kDriveFaultLogRow) {}
CalcModuleFaultLogUpdate::CalcModuleFaultLogUpdate()
    : CalcLogUpdateBase("CalcModuleFaultLogUpdate", kModuleFaultLogRow) {}
CalcVroErrorLogUpdate::CalcVroErrorLogUpdate() : CalcLogUpdateBase("CalcVroErrorLogUpdate", kErrorLogRow) {}
