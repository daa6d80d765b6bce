/*
 * Each function registers its message name on first use and afterwards returns the stored id. A
 * static initializer calls them all when the program or library loads, so the ids exist before
 * ordinary code asks for them.
 */
#include "corelib/RegistryMessages.h"

#include "corelib/BlobStream.h"
#include "platform/winmsg.h"

UINT CoRegistryAttributeChangedMsg() {
    // The function-local static makes the registration run once, even when threads race to the
    // first call.
    static const UINT id = RegisterWindowMessage("CoRegistry::AttributeChanged");
    return id;
}
UINT CoRegistryCloseAttributeMsg() {
    static const UINT id = RegisterWindowMessage("CoRegistry::CloseAttribute");
    return id;
}
UINT CoRegistrySetAttributeMsg() {
    static const UINT id = RegisterWindowMessage("CoRegistry::SetAttribute");
    return id;
}
UINT CoRegistryGetAttributeMsg() {
    static const UINT id = RegisterWindowMessage("CoRegistry::GetAttribute");
    return id;
}
UINT CoRegistrySubscribeMsg() {
    static const UINT id = RegisterWindowMessage("CoRegistry::Subscribe");
    return id;
}
UINT CoRegistryUnsubscribeMsg() {
    static const UINT id = RegisterWindowMessage("CoRegistry::Unsubscribe");
    return id;
}

namespace {
// At load: the BlobStream class for archives, then the six messages in order.
const bool g_loaded = [] {
    // The class is registered by hand here so that archives can find it.
    CRuntimeClass::Register(RUNTIME_CLASS(BlobStream));
    CoRegistryAttributeChangedMsg();
    CoRegistryCloseAttributeMsg();
    CoRegistrySetAttributeMsg();
    CoRegistryGetAttributeMsg();
    CoRegistrySubscribeMsg();
    CoRegistryUnsubscribeMsg();
    return true;
}();
}  // namespace
