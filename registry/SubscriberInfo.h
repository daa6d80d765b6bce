// One subscription to a data node: an interface or a window, the watched
// attribute (0 watches all), the poll mark and the subscriber's cookie.
#pragma once
#include "corelib/IDataSubscriber.h"
#include "platform/archive.h"
#include "platform/winmsg.h"

class SubscriberInfo : public CObject {
public:
    IDataSubscriber* m_pSubscriber = nullptr;  // null for a window subscription
    HWND m_hWnd = nullptr;                     // null for an interface subscription
    AttributeIdEnum m_eAttribute = ATTR_NULL;
    BOOL m_bPoll = FALSE;
    ULONG m_ulCookie = 0;
    // Set when the record is removed while a notification walk holds it, so
    // that the walk skips it.
    bool m_bRemoved = false;
};
