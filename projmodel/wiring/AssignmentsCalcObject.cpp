/*
 * Polls the state of visible wire points and keeps their lamps in step with it. NewList compares
 * the points shown with m_mapCookies and adds or removes polls; a change comes back with its
 * cookie through OnAttributeChange and Refresh to _RefreshNode, which picks the image. A polled
 * point is recorded in three places that must agree: its entry in m_apDataPublishers, its slot and
 * cookie attributes, and the map. Initialize has to come before polls can be made, and
 * ForgetPoints or DropPoints before points are deleted, because the map holds plain pointers.
 */
#include "projmodel/wiring/AssignmentsCalcObject.h"

#include "corelib/COleException.h"
#include "projmodel/wiring/WireNode.h"
#include "viewkit/ITreeList.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <vector>

AssignmentsCalcObject::AssignmentsCalcObject() {
    m_strClassName = "AssignmentsCalcObject";
    m_nChangeMsg = ::RegisterWindowMessage("AssignmentsCalcObject::Change");
    // Created here so that the constructing thread becomes the owner thread which
    // OnAttributeChange compares with.
    m_pWnd = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == m_nChangeMsg) Refresh(static_cast<ULONG>(w));
        return 0;
    });
}

AssignmentsCalcObject::~AssignmentsCalcObject() {
    m_pWnd.reset();  // changes still queued for it are dropped
    _ReleaseComObjects();
    _CleanAndRemoveNodes();
    // _ReleaseComObjects returns at once without a registry, so the slots and lists are let go
    // here too; after a full release these steps find nothing left.
    ReleaseSlots();
    for (ITreeList** list : {&m_pSourceList, &m_pDestinationList}) {
        if (*list) (*list)->Release();
        *list = nullptr;
    }
    if (m_pVariables) m_pVariables->Release();
    m_pVariables = nullptr;
}

// Takes its own reference to the registry and replaces the variables that came from the former
// one. With a null registry both stay empty, and NewList then refuses to poll.
void AssignmentsCalcObject::Initialize(IRegistry* registry) {
    if (m_pVariables) m_pVariables->Release();
    m_pVariables = nullptr;
    if (m_pIRegistry) m_pIRegistry->Release();
    m_pIRegistry = registry;
    if (!registry) return;
    registry->AddRef();
    IKor3Variables* variables = nullptr;
    if (SUCCEEDED(registry->GetZentarVariables(&variables))) m_pVariables = variables;
}

void AssignmentsCalcObject::Connect(ITreeList* sources, ITreeList* destinations) {
    for (ITreeList** list : {&m_pSourceList, &m_pDestinationList}) {
        if (*list) (*list)->Release();
        *list = nullptr;
    }
    if (sources) sources->AddRef();
    if (destinations) destinations->AddRef();
    m_pSourceList = sources;
    m_pDestinationList = destinations;
    // Applies the unchanged status again, so that an object already online starts polling the
    // visible points of the new lists.
    SetOnlineStatus(m_bOnline);
}

void AssignmentsCalcObject::Disconnect() {
    _ReleaseComObjects();
    _CleanAndRemoveNodes();
    for (ITreeList** list : {&m_pSourceList, &m_pDestinationList}) {
        if (*list) (*list)->Release();
        *list = nullptr;
    }
}

void AssignmentsCalcObject::SetOnlineStatus(int online) {
    const int old = m_bOnline;
    // Set before the refresh below, because _RefreshNode reads it to choose between showing the
    // lamp and removing image and poll.
    m_bOnline = online;
    if (old == 0 || online == 0 || m_bSuspended == 1) {
        std::vector<WireNode*> points;
        for (auto& [cookie, point] : m_mapCookies) points.push_back(point);
        for (WireNode* point : points) _RefreshNode(point, 1);
        // Offline a refresh drops the point's poll: the map follows.
        if (!online)
            for (auto it = m_mapCookies.begin(); it != m_mapCookies.end();)
                it = it->second->HasAttr(0, kAttrSlot) ? std::next(it) : m_mapCookies.erase(it);
    }
    if (!online) return;
    for (ULONG flag : {static_cast<ULONG>(0), static_cast<ULONG>(kDestinationFlag)}) {
        ITreeList* list = flag ? m_pDestinationList : m_pSourceList;
        if (!list) continue;
        std::list<TqlNode<>*> items;
        list->GetVisibleList(items);
        std::list<WireNode*> visible;
        // Items that are not wire points have no state to poll and are left out.
        for (TqlNode<>* item : items)
            if (auto* point = dynamic_cast<WireNode*>(item)) visible.push_back(point);
        NewList(visible, flag);
    }
}

int AssignmentsCalcObject::NewList(const std::list<WireNode*>& visible, ULONG flag) {
    if (!m_pIRegistry) return 0;
    if (!(flag ? m_pDestinationList : m_pSourceList)) return 0;
    const std::unordered_set<WireNode*> shown(visible.begin(), visible.end());
    for (auto it = m_mapCookies.begin(); it != m_mapCookies.end();) {
        if ((it->first & kDestinationFlag) == flag && !shown.count(it->second)) {
            WireNode* point = it->second;
            // With the slot attribute gone, _RefreshNode takes its branch for unpolled points and
            // removes the image.
            _RemovePoll(point);
            _RefreshNode(point, 0);
            it = m_mapCookies.erase(it);
        } else {
            ++it;
        }
    }
    for (WireNode* point : visible) {
        // A point that is already polled keeps its slot and cookie, so calling again with the same
        // points subscribes nothing twice.
        if (point->HasAttr(0, kAttrSlot)) continue;
        const ULONG cookie = _CreatePoll(point, flag);
        if (cookie != static_cast<ULONG>(-1)) m_mapCookies[cookie] = point;
        // Shows the first value without waiting for a change; a notification sent during Subscribe
        // would not yet have found the map entry. A point that got no poll loses any old image
        // instead.
        _RefreshNode(point, 1);
    }
    return 1;
}

// Gives the point a publisher slot and subscribes to its state. The first empty slot is used again
// before the array grows: with slots 0 and 2 taken, a destination point gets slot 1 and cookie
// 0x80000001. The slot owns the publisher reference until _RemovePoll or ReleaseSlots. Returns -1,
// with nothing recorded, when the point allows no wires or has no publisher.
ULONG AssignmentsCalcObject::_CreatePoll(WireNode* point, ULONG flag) {
    if (point->GetWireLimit() == 0 || !m_pVariables) return static_cast<ULONG>(-1);
    IDataPublisher* publisher = nullptr;
    if (FAILED(m_pVariables->GetVarHandlePublisher(_StateHandle(point->GetHandle()), &publisher)) || !publisher)
        return static_cast<ULONG>(-1);
    auto empty = std::find(m_apDataPublishers.begin(), m_apDataPublishers.end(), nullptr);
    size_t slot = static_cast<size_t>(empty - m_apDataPublishers.begin());
    if (empty == m_apDataPublishers.end()) {
        m_apDataPublishers.push_back(publisher);
        m_nAquired = static_cast<int>(m_apDataPublishers.size());
    } else {
        *empty = publisher;
    }
    const ULONG cookie = static_cast<ULONG>(slot) | flag;
    point->SetAttr(0, kAttrSlot, static_cast<DWORD>(slot));
    point->SetAttr(0, kAttrCookie, static_cast<DWORD>(cookie));
    // The lamp shows the line's state on the drive: polled into the device's
    // value, as an output's state is also a value the project keeps.
    publisher->Subscribe(_GetIDataSubscriber(), kLampValue, 1, cookie);
    return cookie;
}

// Appends the id of the default item to the variable's own address and looks up the handle of the
// result: address 7, 1 with default item 3 becomes 7, 1, 3. Whatever fails on the way, the given
// handle is returned, so the point itself is polled.
int AssignmentsCalcObject::_StateHandle(int handle) {
    constexpr short kDepth = 5;
    TqlVariant item;
    RegistryIdType address[kDepth + 1] = {};
    if (FAILED(m_pVariables->GetVarHandleAttribute(handle, ATTR_DefaultAtomic, item)) ||
        FAILED(m_pVariables->GetVarHandleRegAddr(handle, address, kDepth)))
        return handle;
    size_t depth = 0;
    while (depth < kDepth && address[depth]) ++depth;
    int state = 0;
    try {
        // The address has room for five ids and a closing zero. One that already uses all five
        // cannot take another.
        if (depth >= kDepth) return handle;
        // The conversion of the variant to a number can throw, which the catch turns into the
        // fallback.
        address[depth] = static_cast<RegistryIdType>(static_cast<long>(item));
        address[depth + 1] = 0;
    } catch (const COleException&) {
        return handle;
    }
    return SUCCEEDED(m_pVariables->GetVarHandle(address, state)) && state ? state : handle;
}

// Undoes _CreatePoll for one point but leaves m_mapCookies alone: callers erase the entry
// themselves, often while iterating over the map. Returns 0 if the point has no poll.
int AssignmentsCalcObject::_RemovePoll(WireNode* point) {
    DWORD slot = 0;
    if (!point->ElementAt(0).LookupAttribute(kAttrSlot, slot)) return 0;
    // No notification for this slot may be under way when it goes.
    if (m_pIRegistry) {
        m_pIRegistry->SuspendPolling(1, "AssignmentsCalcObject::_RemovePoll");
        m_pIRegistry->WaitForPollToFinish(10);
    }
    IDataPublisher* publisher = slot < m_apDataPublishers.size() ? m_apDataPublishers[slot] : nullptr;
    if (publisher) publisher->Unsubscribe(_GetIDataSubscriber(), kLampValue);
    if (m_pIRegistry) m_pIRegistry->SuspendPolling(0, "AssignmentsCalcObject::_RemovePoll");
    point->RemoveAttr(0, kAttrSlot);
    point->RemoveAttr(0, kAttrCookie);
    if (publisher) {
        publisher->Release();
        // The slot is emptied, not erased, since erasing would shift the later publishers away
        // from the slot numbers held in their points' attributes and cookies.
        m_apDataPublishers[slot] = nullptr;
    }
    return 1;
}

ITreeList* AssignmentsCalcObject::ListOf(WireNode* point) {
    return (point->Attr(0, kAttrCookie) & kDestinationFlag) ? m_pDestinationList : m_pSourceList;
}

// Brings the image of one point in line with its poll and the online status. Returns 0 when the
// point has no slot or its value can't be read; a failed read leaves the old image standing.
int AssignmentsCalcObject::_RefreshNode(WireNode* point, int redraw) {
    DWORD slot = 0;
    if (!point->ElementAt(0).LookupAttribute(kAttrSlot, slot)) {
        if (point->HasAttr(0, WireNode::kAttrImage)) {
            ITreeList* list = ListOf(point);
            point->RemoveAttr(0, WireNode::kAttrImage);
            point->RemoveAttr(0, WireNode::kAttrSelImage);
            if (list) list->UpdateNode(point);
        }
        return 0;
    }
    if (m_bOnline) {
        int value = 0;
        if (!_Read(slot, value, kLampValue)) return 0;
        const bool destination = (point->Attr(0, kAttrCookie) & kDestinationFlag) != 0;
        // Value 0 gives 36 in both lists; any other value gives 34 for a source and 35 for a
        // destination.
        const DWORD image = value == 0 ? kImageInactive : destination ? kImageActiveDestination : kImageActiveSource;
        DWORD shown = 0;
        // An unchanged image ends here, which saves redrawing the node on each notification.
        if (point->ElementAt(0).LookupAttribute(WireNode::kAttrImage, shown) && shown == image) return 1;
        point->SetAttr(0, WireNode::kAttrImage, image);
        point->SetAttr(0, WireNode::kAttrSelImage, image);
    } else if (point->HasAttr(0, WireNode::kAttrImage)) {
        point->RemoveAttr(0, WireNode::kAttrImage);
        point->RemoveAttr(0, WireNode::kAttrSelImage);
        redraw = 1;
    }
    point->SetAttr(0, WireNode::kAttrChanged, 1);
    if (redraw == 1)
        if (ITreeList* list = ListOf(point)) list->UpdateNode(point);
    // Comes last because ListOf needs the cookie attribute, which _RemovePoll deletes.
    if (!m_bOnline) _RemovePoll(point);
    return 1;
}

// Only the cookie is posted, not the value, which _RefreshNode reads when the message is handled.
// S_OK from another thread therefore means queued, not shown.
HRESULT AssignmentsCalcObject::OnAttributeChange(AttributeIdEnum, ULONG cookie) {
    if (m_pWnd && plat::CurrentThreadId() != m_pWnd->OwnerThreadId()) {
        ::PostMessage(m_pWnd->Handle(), m_nChangeMsg, cookie, 0);
        return S_OK;
    }
    return Refresh(cookie);
}

HRESULT AssignmentsCalcObject::Refresh(ULONG cookie) {
    auto it = m_mapCookies.find(cookie);
    // A posted change can arrive after its point was dropped. If the cookie has been given out
    // again by then, the new point just rereads its current value.
    if (it == m_mapCookies.end()) return E_FAIL;
    _RefreshNode(it->second, 1);
    return S_OK;
}

// May return with the cycle still running once the steps are used up, and returns at once without
// a registry.
void AssignmentsCalcObject::WaitForPollCycle() {
    for (int step = 0; step < 10 && m_pIRegistry && m_pIRegistry->HasPollFinished() != S_OK; ++step)
        m_pIRegistry->WaitForPollToFinish(10);
}

// Ends every subscription but leaves the points' attributes and the map as they are. Both then
// refer to slots that no longer exist, so _CleanAndRemoveNodes has to follow.
void AssignmentsCalcObject::ReleaseSlots() {
    for (size_t i = m_apDataPublishers.size(); i-- > 0;) {
        if (IDataPublisher* publisher = m_apDataPublishers[i]) {
            publisher->Unsubscribe(_GetIDataSubscriber(), kLampValue);
            publisher->Release();
        }
    }
    m_apDataPublishers.clear();
    m_abSubscribed.clear();
    m_nAquired = 0;
}

void AssignmentsCalcObject::SuspendOnline(int suspend) {
    m_bSuspended = suspend;
    // On resuming, this builds the polls again through NewList if the device is online. On
    // suspending, what it sets up is released below, while m_bOnline keeps its value for the
    // resume.
    SetOnlineStatus(m_bOnline);
    if (!m_pIRegistry) return;
    m_pIRegistry->SuspendPolling(1, "AssignmentsCalcObject");
    WaitForPollCycle();
    if (suspend == 1) {
        ReleaseSlots();
        _CleanAndRemoveNodes();
    }
    m_pIRegistry->SuspendPolling(0, "AssignmentsCalcObject");
}

// Touches each mapped point, so the points must still exist. It neither unsubscribes nor redraws.
void AssignmentsCalcObject::_CleanAndRemoveNodes() {
    for (auto& [cookie, point] : m_mapCookies)
        for (DWORD key : {kAttrSlot, kAttrCookie, static_cast<DWORD>(WireNode::kAttrImage),
                          static_cast<DWORD>(WireNode::kAttrSelImage)})
            point->RemoveAttr(0, key);
    m_mapCookies.clear();
}

int AssignmentsCalcObject::_ReleaseComObjects() {
    if (!m_pIRegistry) return 0;
    m_pIRegistry->SuspendPolling(1, "AssignmentsCalcObject::_ReleaseComObj");
    WaitForPollCycle();
    ReleaseSlots();
    for (ITreeList** list : {&m_pSourceList, &m_pDestinationList}) {
        if (*list) (*list)->Release();
        *list = nullptr;
    }
    m_pIRegistry->SuspendPolling(0, "AssignmentsCalcObject::_ReleaseComObj");
    return 1;
}

void AssignmentsCalcObject::ForgetPoints(WireNode* node) {
    if (!node) return;
    for (auto it = m_mapCookies.begin(); it != m_mapCookies.end();) {
        bool below = false;
        // Climbs from the polled point towards the root, so node itself matches as well as
        // anything above which it stands.
        for (TqlNode<>* n = it->second; n && !below; n = n->GetParent()) below = n == node;
        if (!below) {
            ++it;
            continue;
        }
        _RemovePoll(it->second);
        it = m_mapCookies.erase(it);
    }
}

// Unlike Disconnect, keeps the lists, so a later NewList can start polling again.
void AssignmentsCalcObject::DropPoints() {
    if (m_mapCookies.empty() && m_apDataPublishers.empty()) return;
    if (m_pIRegistry) m_pIRegistry->SuspendPolling(1, "AssignmentsCalcObject");
    WaitForPollCycle();
    ReleaseSlots();
    _CleanAndRemoveNodes();
    if (m_pIRegistry) m_pIRegistry->SuspendPolling(0, "AssignmentsCalcObject");
}
