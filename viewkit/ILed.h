// The lamp's own interface: state, the two lamp colours and blinking.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

class ILed : public IUnknown {
public:
    virtual HRESULT SetState(BOOL state) = 0;
    virtual HRESULT SetOnColor(COLORREF color) = 0;
    virtual HRESULT SetOffColor(COLORREF color) = 0;
    virtual HRESULT SetBlink(BOOL blink, UINT periodMs) = 0;
    virtual HRESULT SetBackColor(COLORREF color) = 0;

protected:
    ~ILed() = default;
};
