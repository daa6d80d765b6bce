// The subscriber side of attribute publishing: told when a subscribed
// attribute changes (with the subscription's cookie) and when the publisher
// goes away.
#pragma once
#include "corelib/CoreInterfaceIds.h"
#include "corelib/RegistryEnums.h"

class IDataSubscriber : public IUnknown {
public:
    virtual HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) = 0;
    virtual HRESULT OnClose(ULONG cookie) = 0;

protected:
    ~IDataSubscriber() = default;
};
