// The registered window messages of the communications server.
#pragma once
#include "platform/wintypes.h"

// The 10 ms tick, posted by the tick thread to the kernel's "CommWnd".
extern const UINT Qd_MM_TIMER;
// An answered request item (lParam: MsgItem*). Posted: the receiver owns
// the item. Sent just before a channel is dropped: the receiver returns
// non-zero when it keeps the item, 0 to let the server delete it.
extern const UINT Qd_CC_EVENT;
// The channel has been disconnected; CommChannel::GetReasonForDisconnect says why.
extern const UINT Qd_CC_DISCONNECT;
// Registered for the clients' sake; the server neither sends nor handles it.
extern const UINT Qd_FIND_HELP;
