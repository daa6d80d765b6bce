// While the device is online, shows for every visible wire point of the
// assignments page whether its event is active: it subscribes, with
// polling, to the value of each visible point's variable and sets the
// point's state image (34 active source, 35 active destination, 36
// inactive). Offline it removes every image and subscription.
//
// Threads: value changes arrive on the registry's notifying thread. The
// points, the cookie map and the tree attributes belong to the thread that
// created the poller (the GUI thread): a change from another thread is
// posted to it and handled there, so the map and the trees are only ever
// touched on that one thread.
#pragma once
#include "corelib/IKor3Variables.h"
#include "corelib/KorBaseCalculationObject.h"
#include "platform/winmsg.h"

#include <list>
#include <memory>
#include <unordered_map>

class ITreeList;
class WireNode;
template <typename T>
class TqlNode;

class AssignmentsCalcObject : public KorBaseCalculationObject {
public:
    static constexpr ULONG kDestinationFlag = 0x80000000u;
    // Column 0 attributes of a polled point.
    static constexpr DWORD kAttrSlot = 900;
    static constexpr DWORD kAttrCookie = 901;
    static constexpr DWORD kImageActiveSource = 34;
    static constexpr DWORD kImageActiveDestination = 35;
    // The attribute a lamp polls and reads: the drive's own value.
    static constexpr AttributeIdEnum kLampValue = ATTR_korValue;
    static constexpr DWORD kImageInactive = 36;

    AssignmentsCalcObject();
    ~AssignmentsCalcObject() override;

    using KorBaseCalculationObject::Initialize;
    void Initialize(IRegistry* registry);
    void Connect(ITreeList* sources, ITreeList* destinations);
    void Disconnect();
    void SetOnlineStatus(int online);
    void SuspendOnline(int suspend);
    int GetOnlineStatus() const { return m_bOnline; }
    int IsSuspended() const { return m_bSuspended; }
    // Makes the polled set of one list (flag 0 sources, kDestinationFlag
    // destinations) equal to the visible points given.
    int NewList(const std::list<WireNode*>& visible, ULONG flag);
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // Lets go of every polled point at or below node (before it is deleted).
    void ForgetPoints(WireNode* node);
    // Lets go of every polled point (before the trees are deleted).
    void DropPoints();
    size_t PolledCount() const { return m_mapCookies.size(); }

private:
    HRESULT Refresh(ULONG cookie);
    ULONG _CreatePoll(WireNode* point, ULONG flag);
    // The variable whose value is the point's state: a line instance (such as
    // ModuleInput.1) is not polled itself, its default item (its debounced
    // bit) is; any other point is its own state.
    int _StateHandle(int handle);
    int _RemovePoll(WireNode* point);
    int _RefreshNode(WireNode* point, int redraw);
    void _CleanAndRemoveNodes();
    int _ReleaseComObjects();
    void ReleaseSlots();
    // Waits, in steps of 10 ms and at most 10 of them, for the poll cycle to end.
    void WaitForPollCycle();
    ITreeList* ListOf(WireNode* point);

    std::unordered_map<ULONG, WireNode*> m_mapCookies;
    int m_bOnline = 0;
    int m_bSuspended = 0;
    ITreeList* m_pSourceList = nullptr;
    ITreeList* m_pDestinationList = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    UINT m_nChangeMsg = 0;
    std::unique_ptr<plat::FunctionWindow> m_pWnd;  // receives the changes posted from other threads
};
