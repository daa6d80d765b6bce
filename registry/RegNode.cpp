/*
 * Implements the live node of a registry tree: it is built from a description node, falls back on
 * it for attributes the node does not hold itself, checks and stores values, and tells windows and
 * interface subscribers of changes. CreateFromDesc links the description, stores the defaults and
 * builds the children. The SetAttribute forms and SetLoadedValue meet in SetValue, which converts,
 * checks, stores, notifies and then marks the project or the target as changed. Subscriptions,
 * poll counts and the publisher are guarded by the owner registry's lock.
 */
#include "registry/RegNode.h"
#include "registry/NodePublisher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <thread>

#include "corelib/COleException.h"
#include "corelib/RegistryMessages.h"
#include "registry/CoRegistry.h"
#include "registry/db/DbSource.h"
#include "registry/GuardedValues.h"
#include "registry/TellWindow.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

CALDX_IMPLEMENT_DYNAMIC(RegNode, DescNode)

namespace {

constexpr int kTextPadLimit = 12;
constexpr ULONG kUnitsCookie = 0xA00;

// The registry's lock when the node has an owner.
CoRegistry::Guard LockOf(const DescNode* node) {
    // Without an owner an empty guard comes back and nothing is locked. Methods here call one
    // another while they hold the guard, as SetValue does with GetAttribute and NotifySubscribers,
    // so the lock must allow the same thread to take it again.
    return node->GetOwner() ? node->GetOwner()->Lock() : CoRegistry::Guard();
}

bool IsByteArrayType(int type) {
    return type == DTA_BLOB || type == DTA_BLOB2 || type == DTA_REGADDR || type == DTA_BLOB4;
}

// Formats text with one integer: the first integer conversion takes n, "%%"
// gives "%", and any other conversion stays as written (the texts come from
// the description tables and must never reach printf as a whole).
std::string FormatWithNumber(const std::string& format, int n) {
    // With n = 3, "Axis %02d" becomes "Axis 03", "50%%" becomes "50%" and "%s" passes through as
    // it stands. Only the first integer conversion is used up: "%d/%d" gives "3/%d".
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Steps over flags and width to the conversion letter. A precision or a length modifier,
        // as in "%.2d" or "%ld", stops the scan at a character that is not accepted below, so such
        // a conversion stays as written.
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        if (!used && j < format.size() && std::strchr("diuxXo", format[j])) {
            char buf[64];
            std::string spec = format.substr(i, j - i + 1);
            // The width may be any run of digits, so a specification longer than 16 characters
            // gives way to plain "%d"; snprintf cuts the result to the 63 characters that fit.
            if (spec.size() > 16) spec = "%d";
            std::snprintf(buf, sizeof buf, spec.c_str(), n);
            out += buf;
            used = true;
            i = j;
        } else {
            // Only the percent sign goes out here; i stays put, so the loop goes on with the
            // character right after it.
            out += '%';
        }
    }
    return out;
}

}  // namespace

RegNode::RegNode() = default;

RegNode::~RegNode() {
    // The units object goes first: ReleaseUnitsObject unsubscribes m_xDataSubscriber, a part of
    // this node that must not be called once the node is gone.
    ReleaseUnitsObject();
    if (m_nCalcKey && GetOwner()) GetOwner()->DeleteCalcOf(this);
    // Subscribers hear that the publisher closes; interface subscribers are
    // not released here.
    std::vector<std::shared_ptr<SubscriberInfo>> records;
    // The list is emptied before anybody is told. A subscriber that unsubscribes from inside
    // OnClose then finds no record, gets E_FAIL, and cannot change the vector this loop walks.
    records.swap(m_subscribers);
    for (auto& rec : records) {
        rec->m_bRemoved = true;
        if (rec->m_hWnd) TellWindow(rec->m_hWnd, CoRegistryCloseAttributeMsg(), 0, static_cast<LPARAM>(rec->m_ulCookie));
        else if (rec->m_pSubscriber) rec->m_pSubscriber->OnClose(rec->m_ulCookie);
    }
    // Subscribers told of the close may still release the publisher; a page
    // that holds it reads failures from now on.
    if (m_pPublisher) m_pPublisher->CutFromNode();
}

// ---- attributes ----

std::unique_lock<BoxDeferringMutex> RegNode::ReadGuard() { return LockOf(this); }

// A missing attribute, or one that does not convert to an integer, reads as false. Plain
// attributes are read in place under the lock; the others go through GetAttribute.
bool RegNode::AttributeIsTrue(AttributeIdEnum id) {
    int64_t n = 0;
    if (IsPlainAttribute(id)) {
        auto guard = LockOf(this);
        return PlainInt(id, n) && n != 0;
    }
    TqlVariant v;
    return GetAttribute(id, v) && VariantToInt64(v, n) && n != 0;
}

// A node without ATTR_DataAccess does not count as device-only; with one, each value but 2 and 3
// does. GetAttribute uses this to hide the value while the registry is offline.
bool RegNode::HasDeviceOnlyAccess() {
    auto guard = LockOf(this);
    int64_t a = 0;
    if (!PlainInt(ATTR_DataAccess, a)) return false;
    return a != 2 && a != 3;
}

bool RegNode::IsLiveOnly() { return AttributeIsTrue(ATTR_KorParameter) && HasDeviceOnlyAccess(); }

// A module family's project keeps the values created with it, a
// register-mapped project's XML file those of its three steps.
bool RegNode::IsKeptByProject() {
    CoRegistry* owner = GetOwner();
    const int category = owner ? owner->GetRegistryCategory() : 0;
    if (category == REGCAT_WYX || category == REGCAT_VYX || category == REGCAT_OVM) {
        const int step = GetEncodePriority();
        return step >= 1 && step <= 3;
    }
    return (GetFunctionFlags() & FUNCTION_CREATE) != 0;
}

// A parameter of the device, and (derived) every setting a module family's
// download creates with its object: the description data mark only a few of
// those as parameters, yet the device takes each of them into its RAM. A
// register-mapped project's settings wait for their own mark.
bool RegNode::IsUpdatedToRam() {
    if (AttributeIsTrue(ATTR_KorParameter)) return true;
    CoRegistry* owner = GetOwner();
    if (!owner) return false;
    const int category = owner->GetRegistryCategory();
    if (category == REGCAT_WYX || category == REGCAT_VYX || category == REGCAT_OVM) return false;
    return (GetFunctionFlags() & FUNCTION_CREATE) != 0;
}

namespace {
// How many NotAnEdit scopes this thread is in.
thread_local int t_notAnEdit = 0;
}  // namespace

// Scopes are counted, not flagged, so that the end of an inner scope leaves an outer one in force.
// The count is per thread and covers what is called directly within the scope, not messages posted
// to a window and handled later.
RegNode::NotAnEdit::NotAnEdit() { ++t_notAnEdit; }
RegNode::NotAnEdit::~NotAnEdit() { --t_notAnEdit; }
bool RegNode::NotAnEdit::Active() { return t_notAnEdit > 0; }

// Looks in the node first and in its description second. value is cleared at the start, so the
// caller's earlier content does not survive a FALSE. A plain attribute is answered by
// PlainAttribute alone; OwnAttribute and the description are not tried for it here.
BOOL RegNode::GetAttribute(AttributeIdEnum id, TqlVariant& value) {
    auto guard = LockOf(this);
    value.Clear();
    // Offline, a device-only value is refused instead of being shown as stored. A node without an
    // owner counts as offline too.
    if ((id == ATTR_cvxValue || id == ATTR_korValue) && !(GetOwner() && GetOwner()->IsOnline()) &&
        HasDeviceOnlyAccess())
        return FALSE;
    if (IsPlainAttribute(id)) {
        const TqlVariant* stored = PlainAttribute(id);
        if (stored) value = *stored;
        return stored != nullptr;
    }
    if (OwnAttribute(id, value)) return TRUE;
    if (m_pDesc) return m_pDesc->GetAttribute(id, value);
    return FALSE;
}

// Works on a copy, because SetValue may convert, pad or correct the variant it is given. This is
// the interface form without an originator, so no subscriber is left out of the notification.
HRESULT RegNode::SetAttribute(AttributeIdEnum id, const TqlVariant& value) {
    TqlVariant v(value);
    return SetAttribute(id, v, static_cast<IDataSubscriber*>(nullptr), FALSE);
}

// The caller's variant can come back changed, since SetValue converts it to the stored kind and
// corrects texts in place. The originator window gets no change message for its own edit.
HRESULT RegNode::SetAttribute(AttributeIdEnum id, TqlVariant& value, HWND originator, BOOL fromDevice) {
    return SetValue(id, value, {nullptr, originator}, fromDevice, false);
}

HRESULT RegNode::SetAttribute(AttributeIdEnum id, TqlVariant& value, IDataSubscriber* originator,
                              BOOL fromDevice) {
    // The interface form carries no window; a null window marks it below.
    return SetValue(id, value, {originator, reinterpret_cast<HWND>(-1)}, fromDevice, false);
}

// Counts as the interface form without an originator, but with held set: SetValue then reads the
// old value and the limits in place, through PlainAttribute and HeldLimits, instead of through
// GetAttribute.
HRESULT RegNode::SetLoadedValue(TqlVariant& value) {
    return SetValue(ATTR_cvxValue, value, {nullptr, reinterpret_cast<HWND>(-1)}, FALSE, true);
}

// Without a description or a DefaultNum, d stays 0, so 0 counts as the default. A default that is
// not a number matches nothing.
bool RegNode::IsDefaultNumber(int64_t n) {
    TqlVariant def;
    int64_t d = 0;
    if (m_pDesc && m_pDesc->GetAttribute(ATTR_DefaultNum, def) && !VariantToInt64(def, d)) return false;
    return n == d;
}

void RegNode::NoteRefusedValue(const std::string& text) {
    auto guard = LockOf(this);
    m_strRefusedValue = GuardedValues::Shown(this, ATTR_cvxValue, text);
}

// SetValue calls this for held values in place of two GetAttribute calls, so a change to how
// GetAttribute finds Min and Max has to be followed here, or loaded values would be checked
// against other limits than edited ones.
void RegNode::HeldLimits(int type, bool& hasMin, int64_t& min, bool& hasMax, int64_t& max) {
    // A node that stands for an instance not made computes more.
    if (!IsDataNode()) {
        TqlVariant v;
        hasMin = GetAttribute(ATTR_Min, v) && VariantToInt64(v, min);
        hasMax = GetAttribute(ATTR_Max, v) && VariantToInt64(v, max);
        return;
    }
    // As GetAttribute: the node's own stored value (an empty one stops the
    // search here), else its description's, else its units object's (bound
    // once for both); when that gives nothing, the description's own answer.
    TqlVariant computed[2];
    const TqlVariant* at[2] = {StoredAttribute(ATTR_Min), StoredAttribute(ATTR_Max)};
    const AttributeIdEnum ids[2] = {ATTR_Min, ATTR_Max};
    int bound = -1;  // not asked yet
    for (int i = 0; i < 2; ++i) {
        if (at[i]) continue;
        at[i] = m_pDesc ? m_pDesc->PlainAttribute(ids[i]) : nullptr;  // a description answers for itself
        if (at[i]) continue;
        at[i] = &computed[i];
        // The units object is asked for at most once, and only when at least one limit is stored
        // neither by the node nor by its description.
        if (bound < 0) bound = BindUnitsObject() && m_pUnitsPublisher ? 1 : 0;
        if (bound && FAILED(m_pUnitsPublisher->GetAttribute(static_cast<IDataSubscriber*>(nullptr), ids[i], computed[i])))
            computed[i].Clear();
    }
    bool* has[2] = {&hasMin, &hasMax};
    int64_t* out[2] = {&min, &max};
    for (int i = 0; i < 2; ++i) {
        int64_t n = 0;
        // Either nothing was found in place or the node's own entry is stored empty, so the
        // description is asked through its full GetAttribute. That answer is taken as it comes,
        // without the type's limits applied below.
        if (at[i]->vt == VT_EMPTY) {
            *has[i] = m_pDesc && m_pDesc->GetAttribute(ids[i], computed[i]) && VariantToInt64(computed[i], n);
        } else {
            *has[i] = VariantToInt64(*at[i], n);
            // The limits of the data type, as ApplyLimits puts them.
            if (i == 0) {
                // For example, a DTA_INT16 minimum of -40000 becomes -32768, and a DTA_UINT16
                // minimum of -5 becomes 0.
                if (type == DTA_INT16 && n < -32768) n = -32768;
                else if ((type == DTA_UINT16 || type == DTA_UINT32) && n < 0) n = 0;
            } else {
                // Likewise a DTA_UINT16 maximum of 70000 becomes 65535. A negative maximum is left
                // for SetValue, which reads it as unsigned.
                if (type == DTA_INT16 && n > 32767) n = 32767;
                else if (type == DTA_UINT16 && n > 65535) n = 65535;
            }
        }
        if (*has[i]) *out[i] = n;
    }
}

// Works in a fixed order: read the old value, convert, find the limits, check or correct, mark for
// the update, store, notify. A range error returns before anything is stored or marked. A
// COleException gives its own code and another exception E_FAIL, both without a notification from
// here.
HRESULT RegNode::SetValue(AttributeIdEnum id, TqlVariant& value, Subscription originator, BOOL fromDevice,
                          bool held) {
    auto guard = LockOf(this);
    // A window of -1 marks the interface form. The form decides on the padding of texts, on who is
    // skipped by the notification and on whether RecordNodeChange is called.
    const bool windowForm = originator.window != reinterpret_cast<HWND>(-1);
    CoRegistry* owner = GetOwner();
    HRESULT result = S_OK;
    TqlVariant old;
    bool changed = true;
    try {
        bool hadValue = false;
        if (!held) {
            hadValue = GetAttribute(id, old);
        } else if (int64_t access = 0; !(PlainInt(ATTR_DataAccess, access) && access != 2 && access != 3) ||
                                       (owner && owner->IsOnline())) {
            // The value as GetAttribute gives it (hidden offline when only
            // the device holds it: HasDeviceOnlyAccess), read in place.
            if (const TqlVariant* at = PlainAttribute(id)) {
                old = *at;
                hadValue = true;
            }
        }
        if (hadValue && old.vt == VT_TQLBYTEARRAY && old.pTqlBytes && value.vt == (VT_ARRAY | VT_UI1)) {
            // A byte array keeps its own array: the bytes given go into it,
            // so that it is sent and saved as the byte array it is (a copy
            // held in its place would be sent as nothing).
            const CByteArray bytes = value.parray;
            // Compared before the next line overwrites the old bytes. Equal bytes end the call
            // here, with no store and no notification.
            const bool same = bytes == *old.pTqlBytes;
            *old.pTqlBytes = bytes;
            value = old;
            if (same) return S_OK;
        }
        // The node's value keeps the kind it was first stored with, whatever kind the caller uses.
        // ChangeType may throw, which the handlers below turn into a return code.
        if (hadValue && value.vt != old.vt && old.vt != VT_TQLBYTEARRAY) value.ChangeType(old.vt);
        const int type = HeldDataType();
        TqlVariant limit;
        int64_t min = INT32_MIN, max = INT32_MAX;
        const bool unsignedNode = type == DTA_UINT32 || type == DTA_UINT16 || type == DTA_UINT8;
        bool hasMax = false, hasMin = false;
        if (held) {
            HeldLimits(type, hasMin, min, hasMax, max);
        } else {
            hasMax = GetAttribute(ATTR_Max, limit) && VariantToInt64(limit, max);
            hasMin = GetAttribute(ATTR_Min, limit) && VariantToInt64(limit, min);
        }
        // A DTA_UINT32 without a maximum may use all 32 bits. On an unsigned node a maximum of -1
        // is the same bits read as signed and becomes 4294967295; left at -1, it would put every
        // value from 0 up above the maximum.
        if (!hasMax) max = type == DTA_UINT32 ? static_cast<int64_t>(UINT32_MAX) : INT32_MAX;
        else if (unsignedNode && max < 0) max = static_cast<uint32_t>(max);  // an unsigned maximum held as int32
        if (!hasMin) min = INT32_MIN;

        // Short texts from interface callers are filled to 12 characters, or to the maximum where
        // that is 1 to 12: "AB" becomes 8 characters long with a maximum of 8. With a maximum of
        // 40 it becomes 12 here and 40 further down.
        if (id == ATTR_cvxValue && value.vt == VT_BSTR && !windowForm) {
            const size_t pad = hasMax && max <= kTextPadLimit && max > 0 ? static_cast<size_t>(max) : kTextPadLimit;
            if (value.bstrVal.size() < pad) value.bstrVal.resize(pad, ' ');
        }
        if (id == ATTR_cvxValue && IsIntegerKind(value.vt)) {
            int64_t n = 0;
            VariantToInt64(value, n);
            // A signed kind holding a value of an unsigned node keeps its bits.
            if (unsignedNode && n < 0 && (value.vt == VT_I4 || value.vt == VT_INT)) n = static_cast<uint32_t>(n);
            // Both limits are themselves allowed. A value outside them still passes when the node
            // has ACCESS_DATA1 or when it is the description's default, which StoreDefault depends
            // on.
            if ((n < min || n > max) && !(GetAccessFlags() & ACCESS_DATA1) && !IsDefaultNumber(n)) {
                std::string who;
                if (windowForm) who = GetTraceName();
                else GetFullName(who);
                const std::string shown = GuardedValues::Shown(this, id, std::to_string(n));
                tqlTraceDlg::PostMsg("[RegNode::SetAttribute] %s range error, %lld <= value:%s <= %lld", who.c_str(),
                                     static_cast<long long>(min), shown.c_str(), static_cast<long long>(max));
                return E_INVALIDARG;
            }
        } else if (id == ATTR_cvxValue && value.vt == VT_BSTR) {
            std::string& text = value.bstrVal;
            const std::string before = text;
            if (type == DTA_TEXT) {
                // This is npos for a text of blanks alone, which is then left as it is. Inner
                // blanks become underscores while trailing ones stay: "A B  " turns into "A_B  ",
                // and a lone "7" into "_".
                size_t last = text.find_last_not_of(' ');
                // One character (blanks after it aside) must be a letter or "_".
                if (last == 0 && !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) text[0] = '_';
                if (last != std::string::npos)
                    for (size_t i = 0; i < last; ++i)
                        if (text[i] == ' ') text[i] = '_';
            }
            // Only a maximum from 1 to 256 bounds the text, which is then cut or filled to exactly
            // that length.
            const bool bounded = hasMax && max > 0 && max <= 256;
            if (bounded && text.size() > static_cast<size_t>(max)) text.resize(static_cast<size_t>(max));
            // Compared before the padding that follows, so a cut text or a replaced character
            // counts as a correction, while filling up with blanks does not.
            if (text != before) result = S_REG_CORRECTED;
            if (bounded && text.size() < static_cast<size_t>(max)) text.resize(static_cast<size_t>(max), ' ');
        }
        // A node that had no readable value before counts as changed, whatever is stored now.
        changed = !hadValue || value != old;

        // A change made while online is marked for the update even while a
        // poll read of the node is out: that reply must not take it back.
        // Only the user's edits, and what they set off, are marked.
        if (id == ATTR_cvxValue && !fromDevice && m_nUpdateFlag != 0 && owner &&
            changed && owner->GetRegistryState() == REGSTATE_CREATED && owner->IsOnline() &&
            !NotAnEdit::Active() && IsUpdatedToRam()) {
            // 2 stands for an edit not yet sent: FindUpdateState looks for it and ResetUpdateFlags
            // puts it back to 1. ATTR_cvxDirty carries the same number as an attribute.
            m_nUpdateFlag = 2;
            StoreAttribute(ATTR_cvxDirty, TqlVariant(static_cast<short>(2)));
            // A full update, once called for, is not lowered here to a RAM update by a later edit.
            if (owner->GetRegistrySubstate() != REGSUB_FULL_UPDATE)
                owner->SetRegistrySubstate(AttributeIsTrue(ATTR_cvxUpdateRequiresReboot) ? REGSUB_FULL_UPDATE
                                                                                         : REGSUB_RAM_UPDATE);
        }
        // The base class stores without the checks above; RegNode's own SetAttribute would come
        // straight back into this method.
        DescNode::SetAttribute(id, value);
    } catch (const COleException& e) {
        return e.m_sc;
    } catch (...) {
        return E_FAIL;
    }

    // Stores made before the registry is created stay silent, as do those on a node that carries
    // an error code.
    if (changed && SUCCEEDED(result) && m_eErrorCode == 0 && owner && owner->IsCreated()) {
        AttributeIdEnum notified = id;
        // The units object supplies attributes such as Min and Max, so a change of units can alter
        // several at once. The object is let go, to be bound again when next needed, and ATTR_NULL
        // makes the notification match each subscription whatever its attribute.
        if (id == ATTR_UnitsSelection) {
            ReleaseUnitsObject();
            notified = ATTR_NULL;
        }
        // What a value from the device sets off is no edit of the user's.
        std::optional<NotAnEdit> fromTheDevice;
        // The scope lasts to the end of this block. A value that an interface subscriber sets from
        // inside OnAttributeChange is therefore stored without being marked 2.
        if (fromDevice) fromTheDevice.emplace();
        if (windowForm) NotifySubscribers(notified, originator.window);
        else NotifySubscribers(notified, originator.subscriber);
        if (windowForm && AttributeIsTrue(ATTR_KorParameter)) owner->RecordNodeChange(this, old);
    }
    // A value the project keeps, changed by the user rather than by a load,
    // a transfer or the device: a module family's project keeps the values
    // created with it, a register-mapped project's XML file those of its
    // three steps.
    if (SUCCEEDED(result) && changed && id == ATTR_cvxValue && !fromDevice && owner && owner->IsCreated() &&
        owner->GetSuspendCount() == 0 && IsKeptByProject())
        owner->MarkProjectChanged();
    // The decimals a page shows a value with are no part of what the device
    // is given: a page that sets them (the trigger threshold follows its
    // channel) changes nothing the project sends.
    if (SUCCEEDED(result) && changed && id != ATTR_LSBDigits && (GetFunctionFlags() & FUNCTION_CREATE) &&
        !AttributeIsTrue(ATTR_DoNotUpdateSequenceID) && !fromDevice && owner && (!windowForm || originator.window))
        owner->SetTargetModified(GetUpdateFlag() == 2);
    return result;
}

// In an instance id the low byte gives way to the instance number: 0x84FF with number 3 becomes
// 0x8403. Other ids pass through unchanged.
RegistryIdType RegNode::Initialize(RegistryIdType id, int instanceNumber) {
    if (IsInstanceId(id)) id = (id & 0xFF00) + (static_cast<RegistryIdType>(instanceNumber) & 0xFF);
    return DescNode::Initialize(id, instanceNumber);
}

HRESULT RegNode::GetPublisherPart(IDataPublisher*& publisher) {
    publisher = GetIDataPublisher();
    return S_OK;
}

// Made at the first request and kept, so that callers share one object. It gets the registry's
// lock as a shared pointer because a window may hold the publisher longer than the node lives; the
// destructor cuts it off instead of deleting it.
IDataPublisher* RegNode::GetIDataPublisher() {
    auto guard = GetOwner() ? GetOwner()->Lock() : CoRegistry::Guard();
    if (!m_pPublisher) m_pPublisher = new NodePublisher(this, GetOwner() ? GetOwner()->SharedLock() : nullptr);
    return m_pPublisher;
}

// Can be called repeatedly, as only a new binding subscribes. ATTR_NULL asks for changes of any
// attribute, which XDataSubscriberCls passes on to this node's own subscribers.
BOOL RegNode::BindUnitsObject() {
    if (m_pUnitsPublisher) return TRUE;
    if (!DescNode::BindUnitsObject()) return FALSE;
    m_pUnitsPublisher->Subscribe(&m_xDataSubscriber, ATTR_NULL, 0, kUnitsCookie);
    return TRUE;
}

void RegNode::ReleaseUnitsObject() {
    // Must come before the base class lets go of the publisher, while the pointer is still there
    // to unsubscribe through.
    if (m_pUnitsPublisher) m_pUnitsPublisher->Unsubscribe(&m_xDataSubscriber, ATTR_NULL);
    DescNode::ReleaseUnitsObject();
}

// ---- subscriptions and notification ----

HRESULT RegNode::AddSubscription(Subscription who, AttributeIdEnum attribute, int poll, ULONG cookie) {
    auto guard = LockOf(this);
    try {
        // A poll stores the device's value as the node's value: a field that
        // only shows a value asks for a poll of readings alone, so that a
        // setting the project keeps (one it downloads and saves) shown there
        // is never polled into, or going online would put the drive's
        // setting in its place unmarked. Readings and the device's identity
        // are polled.
        if (poll == kPollIfReading)
            poll = (attribute == ATTR_cvxValue || attribute == ATTR_NULL) && IsKeptByProject() ? 0 : 1;
        // The record is shared so that a notification walking its snapshot can still read one that
        // was removed meanwhile.
        auto rec = std::make_shared<SubscriberInfo>();
        rec->m_pSubscriber = who.subscriber;
        rec->m_hWnd = who.window;
        rec->m_eAttribute = attribute;
        rec->m_bPoll = poll == 1;
        rec->m_ulCookie = cookie;
        const bool liveOnly = IsLiveOnly();
        if (attribute == ATTR_korValue) {
            m_eValueStorage = 1;
            if (poll == 1) m_bPollKorValue = TRUE;
        } else if (attribute == ATTR_cvxValue) {
            m_eValueStorage = 0;
            if (poll == 1 || liveOnly) m_bPollCvxValue = TRUE;
        } else if (attribute == ATTR_NULL) {
            m_eValueStorage = 0;
            m_bPollCvxValue = TRUE;
        }
        m_subscribers.push_back(rec);
        if (rec->m_pSubscriber) rec->m_pSubscriber->AddRef();
        // Bound now so that changes of the units object reach the new subscriber as well. A
        // failure to bind is not treated as an error.
        BindUnitsObject();
        if (poll == 1) {
            ++m_iPollCount;
        } else if (attribute == ATTR_cvxValue && liveOnly) {
            // A device-only parameter is polled even for a subscriber that asked for no poll. Its
            // record is marked as polling so that its removal lowers m_iPollCount again.
            rec->m_bPoll = TRUE;
            ++m_iPollCount;
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT RegNode::Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) {
    return AddSubscription({nullptr, window}, attribute, poll, cookie);
}

HRESULT RegNode::Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) {
    return AddSubscription({subscriber, nullptr}, attribute, poll, cookie);
}

// Removes the first record that matches in subscriber, window and attribute; the cookie is not
// compared, so two equal subscriptions need two calls. E_FAIL means that none matched. A critical
// count above 0 only gives a trace line: removal from inside a notification goes ahead.
HRESULT RegNode::RemoveSubscription(Subscription who, AttributeIdEnum attribute) {
    auto guard = LockOf(this);
    if (m_nCritical)
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[RegNode::_UnSubscribe] R: Critical flag is set for %s!",
                                       GetTraceName());
    ++m_nCritical;
    HRESULT hr = E_FAIL;
    for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it) {
        SubscriberInfo& rec = **it;
        if (rec.m_pSubscriber != who.subscriber || rec.m_hWnd != who.window || rec.m_eAttribute != attribute)
            continue;
        if (rec.m_bPoll && m_iPollCount > 0) --m_iPollCount;
        if (rec.m_pSubscriber) rec.m_pSubscriber->Release();
        // Set before the erase, since rec refers to the record and the erase may free it. A
        // notification under way keeps the record in its snapshot and skips it by this flag.
        rec.m_bRemoved = true;
        m_subscribers.erase(it);
        hr = S_OK;
        break;
    }
    RecomputePollFlags();
    --m_nCritical;
    return hr;
}

HRESULT RegNode::_UnSubscribe(HWND window, AttributeIdEnum attribute) {
    return RemoveSubscription({nullptr, window}, attribute);
}

HRESULT RegNode::_UnSubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) {
    return RemoveSubscription({subscriber, nullptr}, attribute);
}

// Rebuilds both flags from the records that still poll, as a removed record may have been the last
// for its attribute. ATTR_NULL counts as polling ATTR_cvxValue.
void RegNode::RecomputePollFlags() {
    m_bPollKorValue = FALSE;
    m_bPollCvxValue = FALSE;
    for (auto& rec : m_subscribers) {
        if (!rec->m_bPoll) continue;
        if (rec->m_eAttribute == ATTR_korValue) m_bPollKorValue = TRUE;
        else if (rec->m_eAttribute == ATTR_cvxValue || rec->m_eAttribute == ATTR_NULL) m_bPollCvxValue = TRUE;
    }
}

// Both walks visit a snapshot from the last record to the first, skipping
// records that a callback removed meanwhile.
void RegNode::NotifySubscribers(AttributeIdEnum changed, IDataSubscriber* originator) {
    auto guard = LockOf(this);
    ++m_nCritical;
    // The copy keeps the records alive and the iterators valid while callbacks subscribe or
    // unsubscribe. A record added meanwhile hears only of later changes.
    const std::vector<std::shared_ptr<SubscriberInfo>> records = m_subscribers;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const SubscriberInfo& rec = **it;
        if (rec.m_bRemoved) continue;
        if (rec.m_eAttribute != changed && rec.m_eAttribute != ATTR_NULL && changed != ATTR_NULL) continue;
        // A subscriber is told the attribute it subscribed to, not the one that changed. The
        // exception is ATTR_korValue, which is named to a subscriber for ATTR_NULL.
        AttributeIdEnum reported = rec.m_eAttribute;
        if (rec.m_eAttribute == ATTR_NULL && changed == ATTR_korValue) reported = ATTR_korValue;
        if (rec.m_hWnd)
            PostMessage(rec.m_hWnd, CoRegistryAttributeChangedMsg(), reported, static_cast<LPARAM>(rec.m_ulCookie));
        else if (rec.m_pSubscriber && rec.m_pSubscriber != originator)
            rec.m_pSubscriber->OnAttributeChange(reported, rec.m_ulCookie);
    }
    --m_nCritical;
}

// Here the originating window is skipped and matching interface subscribers are told without
// exception. Windows get a posted message and read the value later. Interface subscribers are
// called at once while the lock is held, so they must not wait for a thread that needs it.
void RegNode::NotifySubscribers(AttributeIdEnum changed, HWND originator) {
    auto guard = LockOf(this);
    ++m_nCritical;
    const std::vector<std::shared_ptr<SubscriberInfo>> records = m_subscribers;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const SubscriberInfo& rec = **it;
        if (rec.m_bRemoved) continue;
        if (rec.m_eAttribute != changed && rec.m_eAttribute != ATTR_NULL && changed != ATTR_NULL) continue;
        if (rec.m_hWnd) {
            if (rec.m_hWnd != originator)
                PostMessage(rec.m_hWnd, CoRegistryAttributeChangedMsg(), rec.m_eAttribute,
                            static_cast<LPARAM>(rec.m_ulCookie));
        } else if (rec.m_pSubscriber) {
            rec.m_pSubscriber->OnAttributeChange(rec.m_eAttribute, rec.m_ulCookie);
        }
    }
    --m_nCritical;
}

// S_FALSE is a success code too, so callers must compare with S_OK; SUCCEEDED is true for both
// answers.
HRESULT RegNode::IsPolled() {
    auto guard = LockOf(this);
    return m_iPollCount > 0 ? S_OK : S_FALSE;
}

// The flag alone is not enough: AddSubscription also sets it for an ATTR_NULL subscription that
// asked for no poll, so the count has to be above 0 as well.
bool RegNode::PollsValue() {
    auto guard = LockOf(this);
    return m_iPollCount > 0 && m_bPollCvxValue;
}

bool RegNode::PollsDeviceValue() {
    auto guard = LockOf(this);
    return m_iPollCount > 0 && m_bPollKorValue;
}

// The records stay and still get change notifications; only their claim to polling ends. Clearing
// m_bPoll also keeps a later removal from lowering the count a second time.
HRESULT RegNode::ClearPollSubscriptions() {
    auto guard = LockOf(this);
    for (auto& rec : m_subscribers)
        if (rec->m_bPoll) {
            rec->m_bPoll = FALSE;
            if (m_iPollCount > 0) --m_iPollCount;
        }
    RecomputePollFlags();
    return S_OK;
}

// ---- update-to-RAM walks ----

void RegNode::FindUpdateState(int& state) {
    // The walk goes depth first and stops at the first node whose flag is not 1, handing that flag
    // back. Where the flags are all 1, state is left alone, so the caller has to start it at 1.
    if (m_nUpdateFlag != 1) {
        state = m_nUpdateFlag;
        return;
    }
    for (auto& c : Children()) {
        static_cast<RegNode*>(c.get())->FindUpdateState(state);
        if (state != 1) return;
    }
}

// Takes back marks of 2 over the whole subtree; children are visited whatever the flag of their
// parent. The null window in the notification means that no subscriber to the value is left out.
void RegNode::ResetUpdateFlags() {
    if (m_nUpdateFlag == 2) {
        m_nUpdateFlag = 1;
        StoreAttribute(ATTR_cvxDirty, TqlVariant(static_cast<short>(1)));
        NotifySubscribers(ATTR_cvxValue, static_cast<HWND>(nullptr));
    }
    for (auto& c : Children()) static_cast<RegNode*>(c.get())->ResetUpdateFlags();
}

// With the key at 0 the destructor no longer calls DeleteCalcOf for the node.
void RegNode::ClearCalcKeys() {
    m_nCalcKey = 0;
    for (auto& c : Children()) static_cast<RegNode*>(c.get())->ClearCalcKeys();
}

// ---- building ----

CByteArray* RegNode::NewByteArray() {
    // The node owns its arrays until it is deleted, and the variants hold plain pointers to them.
    // Each array is allocated on its own, so its address stays valid when the list grows.
    m_byteArrays.push_back(std::make_unique<CByteArray>());
    return m_byteArrays.back().get();
}

// Without a data type nothing is stored, and DTA_UNKNOWN and DTA_NODATA end the same way. The kind
// chosen here for the first value is the one SetValue later converts new values to.
void RegNode::StoreDefault(DescNode* desc) {
    TqlVariant typeValue;
    int64_t t = 0;
    if (!desc->GetAttribute(ATTR_AtomicDataType, typeValue) || !VariantToInt64(typeValue, t)) return;
    TqlVariant def;
    if (!desc->GetAttribute(ATTR_DefaultNum, def)) def = 0;
    TqlVariant defText;
    const bool hasText = desc->GetAttribute(ATTR_DefaultString, defText);
    // Cleared for byte arrays and for types not named below; these get no ATTR_korValue here.
    bool alsoDevice = true;
    // A default that does not convert is replaced by 0, so bad data does not stop the building of
    // the tree.
    auto convert = [&](VARTYPE vt) {
        try {
            def.ChangeType(vt);
        } catch (const COleException&) {
            def = 0;
            def.ChangeType(vt);
        }
    };
    switch (t) {
    case DTA_INT16: convert(VT_I2); break;
    case DTA_INT32: convert(VT_I4); break;
    case DTA_UINT16:
    case DTA_SELECTION:
    case DTA_REGID: convert(VT_UI2); break;
    case DTA_UINT32: convert(VT_UI4); break;
    case DTA_INPUT_EVENT:
    case DTA_OUTPUT_EVENT:
    case DTA_BOOL: convert(VT_BOOL); break;
    case DTA_INT8: convert(VT_I1); break;
    case DTA_UINT8: convert(VT_UI1); break;
    case DTA_STRING:
    case DTA_TEXT: {
        std::string text = hasText ? defText.GetText() : std::string();
        // Below instance 0x8403 a default text such as "Axis %d" becomes "Axis 3".
        if (GetParent() && IsInstanceId(GetParent()->GetId()))
            text = FormatWithNumber(text, static_cast<int>(GetParent()->GetId() & 0xFF));
        def = text;
        break;
    }
    case DTA_BLOB: {
        CByteArray* bytes = NewByteArray();
        // A live data area that the device answers at a fixed size starts
        // as that many zero bytes: a read takes as many as the value holds.
        int64_t size = 0;
        TqlVariant n;
        if (desc->GetAttribute(ATTR_DefaultNum, n) && VariantToInt64(n, size) && size > 0 && size < (1 << 24))
            bytes->assign(static_cast<size_t>(size), 0);
        // A default text replaces the zero bytes: "ab" leaves the three bytes 'a', 'b' and 0,
        // whatever the size was.
        if (hasText) {
            std::string s = defText.GetText();
            bytes->assign(s.begin(), s.end());
            bytes->push_back(0);
        }
        def = bytes;
        alsoDevice = false;
        break;
    }
    case DTA_BLOB2:
    case DTA_BLOB4: {
        CByteArray* bytes = NewByteArray();
        int64_t count = 0;
        TqlVariant n;
        if (desc->GetAttribute(ATTR_DefaultNum, n) && VariantToInt64(n, count) && count > 0 && count < (1 << 24))
            bytes->assign(static_cast<size_t>(count), 0);
        // Unlike in DTA_BLOB, the text follows the zero bytes: a count of 4 and "ab" give seven
        // bytes, namely four zeros, 'a', 'b' and the closing 0.
        if (hasText) {
            std::string s = defText.GetText();
            bytes->insert(bytes->end(), s.begin(), s.end());
            bytes->push_back(0);
        }
        def = bytes;
        alsoDevice = false;
        break;
    }
    case DTA_REGADDR: {
        CByteArray* bytes = NewByteArray();
        if (hasText) {
            // This starting address is also what gets stored when the text is a name that the
            // description tree does not resolve.
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {RID_Var, 0xD000, RID_Value, 0, 0};
            std::string s = defText.GetText();
            std::string head = s.substr(0, 7);
            for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (head == "VAR.VAR") {
                unsigned number = 0;
                for (size_t i = 7; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
                    number = number * 10 + static_cast<unsigned>(s[i] - '0');
                // "Var.Var12" gives 0xD00C. Only the low eight bits of the number count, so 300
                // gives 0xD02C.
                address[1] = 0xD000 | (number & 0xFF);
            } else if (CoRegistry* owner = GetOwner(); owner && owner->GetDescRoot()) {
                const char* name = s.c_str();
                if (DescNode* target = owner->GetDescRoot()->FindByName(name, -1)) {
                    RegistryIdType found[MAX_REGISTRY_DEPTH] = {};
                    RegistryIdType* out = found;
                    if (SUCCEEDED(target->GetRegAddr(out, MAX_REGISTRY_DEPTH)))
                        std::copy(found, found + MAX_REGISTRY_DEPTH, address);
                }
            }
            // Each id takes two bytes, high byte first, and the first zero id ends the address.
            for (RegistryIdType id : address) {
                if (id == 0) break;
                bytes->push_back(static_cast<BYTE>(id >> 8));
                bytes->push_back(static_cast<BYTE>(id & 0xFF));
            }
        }
        def = bytes;
        alsoDevice = false;
        break;
    }
    case DTA_UNKNOWN:
    case DTA_NODATA: return;
    default: alsoDevice = false; break;
    }
    // The data's default is stored even where it lies outside the range they
    // give (a Modbus Id's 0: no address yet): IsDefaultNumber.
    SetAttribute(ATTR_cvxValue, def, static_cast<IDataSubscriber*>(nullptr), TRUE);
    // Both stores pass TRUE for fromDevice, so a default is neither marked for the update nor
    // counted as a change of the project.
    if (alsoDevice) SetAttribute(ATTR_korValue, def, static_cast<IDataSubscriber*>(nullptr), TRUE);
    StoreAttribute(ATTR_cvxWarning, TqlVariant(static_cast<short>(0)));
    StoreAttribute(ATTR_cvxWarningMsg, TqlVariant(" "));
}

// An instance node's Modbus address follows from its number. So does the
// address of a parameter of an instance whose description gives the length
// of an instance's block of registers (ModbusAddrIncrement, the register map
// of the register-mapped drives): its description's address is instance 0's,
// and instance n's lies n blocks further, so that each instance (an index,
// an I/O line, an analog output channel) has registers of its own.
void RegNode::FinishInstance() {
    if (!m_pDesc) return;
    TqlVariant start, step, offset;
    int64_t s = 0, inc = 1, off = 0, number = 0;
    if (IsInstanceId(GetId())) {
        number = GetId() & 0xFF;
        if (GetParent() && GetParent()->GetAttribute(ATTR_InstanceOffset, offset)) VariantToInt64(offset, off);
    } else if (GetParent() && IsInstanceId(GetParent()->GetId()) &&
               InstanceNumberOf(GetParent()->GetId()) != INSTANCE_PLACEHOLDER &&
               m_pDesc->GetAttribute(ATTR_ModbusAddrIncrement, step)) {
        // The offset stays 0 on this path, so the parameters of instance 3 lie three increments
        // past the description's address.
        number = GetParent()->GetId() & 0xFF;
    } else {
        return;
    }
    if (!m_pDesc->GetAttribute(ATTR_ModbusAddrStart, start) || !VariantToInt64(start, s)) return;
    if (m_pDesc->GetAttribute(ATTR_ModbusAddrIncrement, step)) VariantToInt64(step, inc);
    // For an instance node with a start of 1000, an increment of 100 and an offset of 1, instance
    // 3 gets 1000 + 100 * (3 - 1) = 1200. The direct call to the base class bypasses the limits
    // and the notification of SetValue.
    DescNode::SetAttribute(ATTR_ModbusAddrStart, TqlVariant(static_cast<int>(s + inc * (number - off))));
}

// The description link and the id must stand before StoreDefault and FinishInstance run, since
// these depend on them. The children follow, each coming back to this method through MakeChild, so
// the whole subtree is built by recursion.
void RegNode::CreateFromDesc(DescNode* desc, int instanceNumber) {
    auto guard = LockOf(desc);
    m_pDesc = desc;
    CopyIdentity(*desc);
    ClearDescriptionBit();
    Initialize(desc->GetId(), instanceNumber & 0xFFFF);
    StoreDefault(desc);
    FinishInstance();
    if (IsInstanceId(GetId())) {
        TqlVariant text;
        if (GetAttribute(ATTR_DefaultString, text))
            SetAttribute(ATTR_cvxUserName,
                         TqlVariant(FormatWithNumber(text.GetText(), static_cast<int>(GetId() & 0xFF))));
    }
    for (const auto& c : desc->Children()) {
        DescNode* child = c.get();
        // A child with the high bit set is a placeholder for instances. Its Min is read as the
        // number to make at once, counted from InstanceOffset: a Min of 3 and an offset of 1 make
        // instances 3, 2 and 1, in that order. Without a Min none is made.
        if (child->GetId() & 0x8000) {
            TqlVariant v;
            int64_t n = 0, off = 0;
            if (child->GetAttribute(ATTR_Min, v)) VariantToInt64(v, n);
            if (child->GetAttribute(ATTR_InstanceOffset, v)) VariantToInt64(v, off);
            n &= 0xFFFF;
            for (int64_t k = off + n - 1; k >= off; --k)
                MakeChild(child, child->GetId() | 0xFF, static_cast<int>(k), child->GetOrderKey());
        } else {
            MakeChild(child, child->GetId(), 0, child->GetOrderKey());
        }
    }
    TqlVariant supportClass;
    int64_t classId = 0;
    if (GetOwner() && GetAttribute(ATTR_SupportClass, supportClass) && VariantToInt64(supportClass, classId))
        GetOwner()->InitializeCalc(this, static_cast<int>(classId), GetOwner()->IsCreated());
    // At 1 the flag can be raised to 2 by an edit; at 0 SetValue would leave the node unmarked.
    m_nUpdateFlag = 1;
    StoreAttribute(ATTR_cvxDirty, TqlVariant(static_cast<short>(1)));
}

// AddChild has to come before CreateFromDesc, because building asks for the parent and the owner.
// The tree takes ownership of the node; the pointer returned is only borrowed.
RegNode* RegNode::MakeChild(DescNode* desc, RegistryIdType id, int number, int orderKey) {
    auto node = std::make_unique<RegNode>();
    node->Initialize(id, number);
    RegNode* added = static_cast<RegNode*>(AddChild(std::move(node), orderKey));
    added->CreateFromDesc(desc, number);
    return added;
}

// The placeholder for 0x8403 is 0x84FF, looked up in the description unless the caller gives one.
// An instance that already exists is left as it is and S_OK comes back.
HRESULT RegNode::CreateSpecificInstance(RegistryIdType instanceId, DescNode* placeholder) {
    auto guard = LockOf(this);
    const RegistryIdType placeholderId = (instanceId & 0xFFFF) | 0xFF;
    const int number = static_cast<int>(instanceId & 0xFF);
    if (!placeholder && m_pDesc) placeholder = m_pDesc->FindChild(placeholderId);
    if (!placeholder) return E_INVALIDARG;
    TqlVariant v;
    int64_t max = 254, off = 0;
    if (placeholder->GetAttribute(ATTR_Max, v)) VariantToInt64(v, max);
    if (placeholder->GetAttribute(ATTR_InstanceOffset, v)) VariantToInt64(v, off);
    max &= 0xFFFF;
    // A Max of 8 and an offset of 1 give a limit of 9, so 8 is the highest number taken. Without a
    // Max, 254 is used.
    const int64_t limit = max + off;
    if (number < limit) {
        if (!FindChild(instanceId)) MakeChild(placeholder, placeholderId, number, GetOrderKey());
        return S_OK;
    }
    // For this id a number past the limit is passed over without a trace or an error, so S_OK does
    // not prove that the instance exists.
    if (placeholderId == RID_ProfileInstance) return S_OK;
    TqlVariant address;
    GetAttribute(ATTR_cvxUserAddr, address);
    tqlTraceDlg::PostMsg("[RegNode::CreateSpecificInstance]Failed: %s attempted to create Instance %d, max allowed is %d",
                         address.GetText().c_str(), number, static_cast<int>(limit - 1));
    return E_INVALIDARG;
}

// Takes the lowest free id from the offset up and reports it in newId. With 0x8401 and 0x8402
// present and an offset of 1, that is 0x8403. When all are taken it returns E_FAIL and leaves
// newId alone.
HRESULT RegNode::CreateInstance(RegistryIdType placeholderId, RegistryIdType& newId) {
    auto guard = LockOf(this);
    DescNode* placeholder = m_pDesc ? m_pDesc->FindChild(placeholderId | 0xFF) : nullptr;
    if (!placeholder) return E_INVALIDARG;
    TqlVariant v;
    int64_t max = 254, off = 0;
    if (placeholder->GetAttribute(ATTR_Max, v)) VariantToInt64(v, max);
    if (placeholder->GetAttribute(ATTR_InstanceOffset, v)) VariantToInt64(v, off);
    const int64_t first = static_cast<int64_t>(placeholderId & 0xFF00) + off;
    // A low byte of 0xFF belongs to the placeholder and ends the search.
    for (int64_t id = first; id < first + max && (id & 0xFF) != 0xFF; ++id) {
        bool taken = false;
        for (const auto& c : Children())
            if (c->GetId() == static_cast<RegistryIdType>(id)) taken = true;
        if (taken) continue;
        newId = static_cast<RegistryIdType>(id);
        MakeChild(placeholder, placeholder->GetId(), static_cast<int>(id & 0xFF), placeholder->GetOrderKey());
        return S_OK;
    }
    return E_FAIL;
}

RegNode* RegNode::TableSizeNode() {
    for (const auto& c : Children())
        if (c->GetId() == RID_TableSize) return static_cast<RegNode*>(c.get());
    return nullptr;
}

// Moves at most one instance per call. With offset 0, table size 4 and instances 0, 2 and 3, the
// first call turns 2 into 1 and returns E_PENDING, the second turns 3 into 2, and the third finds
// nothing to move, stores 3 as the table size and returns S_OK with number -1. Callers therefore
// repeat until S_OK.
HRESULT RegNode::RenumberInstance(short& number) {
    auto guard = LockOf(this);
    number = -1;
    RegNode* tableSize = TableSizeNode();
    TqlVariant v;
    if (!tableSize || !GetAttribute(ATTR_DefaultInstance, v)) return S_OK;
    int64_t size = 0, off = 0;
    if (tableSize->GetAttribute(ATTR_cvxValue, v)) VariantToInt64(v, size);
    if (GetAttribute(ATTR_InstanceOffset, v)) VariantToInt64(v, off);
    size = std::clamp<int64_t>(size, 0, 0x100);
    std::vector<bool> present(static_cast<size_t>(size + off + 1), false);
    for (const auto& c : Children())
        if (IsInstanceId(c->GetId()) && InstanceNumberOf(c->GetId()) < present.size())
            present[InstanceNumberOf(c->GetId())] = true;
    int64_t free = -1;
    for (int64_t k = off; k <= size + off; ++k)
        if (!present[static_cast<size_t>(k)]) {
            free = k;
            break;
        }
    if (free >= 0) {
        for (const auto& c : Children())
            if (IsInstanceId(c->GetId()) && InstanceNumberOf(c->GetId()) == free + 1) {
                c->Initialize(c->GetId() & 0xFF00, static_cast<int>(free));
                number = static_cast<short>(free);
                if (GetOwner()) GetOwner()->RenumberCalcObjects(static_cast<RegNode*>(c.get()), number);
                break;
            }
    }
    if (number != -1) return E_PENDING;
    int highest = -1;
    for (const auto& c : Children())
        if (IsInstanceId(c->GetId())) highest = std::max(highest, static_cast<int>(InstanceNumberOf(c->GetId())));
    TqlVariant count(highest + 1);
    tableSize->SetAttribute(ATTR_cvxValue, count, static_cast<IDataSubscriber*>(nullptr), TRUE);
    return S_OK;
}

// For byte arrays the bytes are copied into this node's own array, so that the two nodes do not
// come to share one array through the pointer in the variant.
void RegNode::Transfer(RegNode* source) {
    auto guard = LockOf(this);
    TqlVariant value, type;
    int64_t t = 0;
    if (!source->GetAttribute(ATTR_cvxValue, value) || !source->GetAttribute(ATTR_AtomicDataType, type) ||
        !VariantToInt64(type, t))
        return;
    std::string name;
    if (IsByteArrayType(static_cast<int>(t))) {
        TqlVariant mine;
        CByteArray* from = value.vt == VT_TQLBYTEARRAY ? value.pTqlBytes : nullptr;
        if (from && GetAttribute(ATTR_cvxValue, mine) && mine.vt == VT_TQLBYTEARRAY && mine.pTqlBytes)
            *mine.pTqlBytes = *from;
        return;
    }
    TqlVariant copy(value);
    if (FAILED(SetAttribute(ATTR_cvxValue, copy, static_cast<IDataSubscriber*>(nullptr), TRUE))) {
        GetFullName(name);
        tqlTraceDlg::PostMsg("[RegNode::Transfer]Warning: Parameter \"%s\" failed to set ATTR_cvxValue.", name.c_str());
    }
    // A fresh copy, since the first SetAttribute may have converted or padded the one it was
    // given.
    TqlVariant copy2(value);
    if (FAILED(SetAttribute(ATTR_korValue, copy2, static_cast<IDataSubscriber*>(nullptr), TRUE))) {
        GetFullName(name);
        tqlTraceDlg::PostMsg("[RegNode::Transfer]Warning: Parameter \"%s\" failed to set ATTR_korValue.", name.c_str());
    }
}

// Each level indents by three spaces and its detail lines by six more. The depth is put back after
// the children so that siblings line up, and snprintf cuts lines that do not fit the buffer.
void RegNode::Dump(CDumpContext& dc) {
    auto guard = LockOf(this);
    const int depth = dc.GetDepth();
    const std::string indent(static_cast<size_t>(depth) * 3, ' ');
    const std::string inner(static_cast<size_t>(depth) * 3 + 6, ' ');
    char buf[700];
    std::snprintf(buf, sizeof buf, "%s%4.4d. RegNode(m_pDesc=$%p)\n", indent.c_str(), GetOrderKey(),
                  static_cast<void*>(m_pDesc));
    dc << buf;
    std::snprintf(buf, sizeof buf, "%sAssocated DescNode (Id=0x%.4X, Name=%s)\n", inner.c_str(), GetId(),
                  GetTraceName());
    dc << buf << "\n" << inner;
    DumpAttributes(dc, inner, true);
    const char* pending = nullptr;
    if (GetOwner() && GetOwner()->GetReader()) pending = GetOwner()->GetReader()->RidToName(m_eCmdPending);
    std::snprintf(buf, sizeof buf,
                  "%sm_eCmdPending: %s\n%sm_eErrorCode(EnumErrorCode): %d\n%sm_iPollCount: %d\n"
                  "%sm_bBlockPoll(directWrites): %d\n%sm_bBadPoll: %d.\n\n",
                  inner.c_str(), pending ? pending : "", inner.c_str(), static_cast<int>(m_eErrorCode),
                  inner.c_str(), m_iPollCount, inner.c_str(), static_cast<int>(m_bBlockPoll), inner.c_str(),
                  static_cast<int>(m_bBadPoll));
    dc << buf;
    std::this_thread::yield();
    dc.SetDepth(depth + 1);
    for (const auto& child : Children()) child->Dump(dc);
    dc.SetDepth(depth);
}

// ---- interface parts ----

HRESULT RegNode::XDataSubscriberCls::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IDataPublisher)) *out = m_pOuter->GetIDataPublisher();
    else if (IsEqualGUID(iid, IID_IDataSubscriber)) *out = static_cast<IDataSubscriber*>(this);
    else *out = nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}
// Passes a change of the units object on to this node's subscribers; the null window means that no
// window is skipped.
HRESULT RegNode::XDataSubscriberCls::OnAttributeChange(AttributeIdEnum attribute, ULONG) {
    m_pOuter->NotifySubscribers(attribute, static_cast<HWND>(nullptr));
    return S_OK;
}
// The units publisher is closing, so the base version is called directly;
// RegNode::ReleaseUnitsObject would first unsubscribe from it.
HRESULT RegNode::XDataSubscriberCls::OnClose(ULONG) {
    m_pOuter->DescNode::ReleaseUnitsObject();
    return S_OK;
}
