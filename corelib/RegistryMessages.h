// The registry's registered window messages. The foundation library
// registers them when it loads; every library that registers the same names
// gets the same ids.
#pragma once
#include "platform/wintypes.h"

UINT CoRegistryAttributeChangedMsg();  // "CoRegistry::AttributeChanged": wParam attribute, lParam cookie
UINT CoRegistryCloseAttributeMsg();    // "CoRegistry::CloseAttribute": wParam 0, lParam cookie
UINT CoRegistrySetAttributeMsg();      // "CoRegistry::SetAttribute"
UINT CoRegistryGetAttributeMsg();      // "CoRegistry::GetAttribute"
UINT CoRegistrySubscribeMsg();         // "CoRegistry::Subscribe"
UINT CoRegistryUnsubscribeMsg();       // "CoRegistry::Unsubscribe"
