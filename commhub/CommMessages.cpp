/*
 * Obtains the message numbers during static initialisation, so other files' static initialisers
 * must not rely on them.
 */
#include "commhub/CommMessages.h"

#include "platform/winmsg.h"

const UINT Qd_MM_TIMER = RegisterWindowMessage("Qd_MM_TIMER");
const UINT Qd_CC_EVENT = RegisterWindowMessage("Qd_CC_EVENT");
const UINT Qd_CC_DISCONNECT = RegisterWindowMessage("Qd_CC_DISCONNECT");
const UINT Qd_FIND_HELP = RegisterWindowMessage("Qd_FIND_HELP");
