// The publisher side: attributes read, written and subscribed by window or
// by subscriber interface. Attribute 0 (ATTR_NULL) in a subscription means
// every attribute. Window subscribers receive the registered messages
// "CoRegistry::AttributeChanged" (wParam attribute, lParam cookie) and
// "CoRegistry::CloseAttribute" (wParam 0, lParam cookie).
#pragma once
#include "corelib/IDataSubscriber.h"
#include "corelib/TqlVariant.h"
#include "platform/winmsg.h"

// The poll argument of Subscribe: 0 no polling, 1 polled while subscribed,
// kPollIfReading polled only where the value is a reading of the device (a
// setting the project keeps is not read, so that what only shows a value
// never puts the device's in place of the project's).
constexpr int kPollIfReading = 2;

class IDataPublisher : public IUnknown {
public:
    virtual HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) = 0;
    virtual HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) = 0;
    virtual HRESULT SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) = 0;
    virtual HRESULT SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) = 0;
    virtual HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) = 0;
    virtual HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) = 0;
    virtual HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute) = 0;
    virtual HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) = 0;
    // Reserved: sets out to 0 and fails.
    virtual HRESULT Reserved(void*& out) = 0;

protected:
    ~IDataPublisher() = default;
};
